/*
 * Checks how the progress of several instruments is laid out and kept in place on a terminal, and
 * how the closing table names the log files. The layout tests hand BoardLines rows, a width and a
 * height and compare whole lines. The board tests drive a CBatchBoard through the ITerminalOutput
 * it returns for a serial number, and compare the exact bytes reaching a pseudo terminal, cursor
 * movement included. Drawn() there yields what arrived since its previous call, so an expectation
 * depends on the calls before it and their order.
 */
#include "app/terminal/BatchBoard.h"
#include "app/terminal/BatchSummary.h"
#include "app/terminal/BoardLines.h"
#include "tests/support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using TestSupport::PseudoTerminal;
using Verbosity = ProgramOptions::Verbosity;
using Lines = std::vector<std::string>;

// The lengths matter to the expected lines below: 17, 33 and 23 columns. Changing a text means
// recomputing the padding and the cuts.
const std::string kSending = "Sending update...";
const std::string kRebooting = "Waiting for reboot to complete...";
const std::string kConnecting = "Waiting for connection.";

std::string Repeated(char c, int count)
{
    return std::string(static_cast<size_t>(count), c);
}

// As the terminal is sent it: each "\n" as "\r\n".
std::string OnTerminal(std::string text)
{
    // After the insertion the "\n" stands at at + 1, so the search resumes at at + 2; from any
    // earlier position it would find the same "\n" again and never end.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.insert(at, "\r");
    return text;
}

TEST(BoardLines, EachRowFitsTheWidthWithTheBarsOneAboveTheOther)
{
    // A percentage of -1 means none is known: the row then has neither bar nor number, and its
    // text may use the rest of the width.
    const std::vector<BoardRow> rows = {
        {"TSY-0245-0001", kSending, 42, false},
        {"TSY-0245-0002", kRebooting, 100, false},
        {"TSY-0245-0003", kConnecting, -1, false},
    };
    struct Case {
        int columns;
        Lines lines;
    };
    // Rows end three columns short of the width. At 80 that is 77: 15 for the serial number, 36
    // for the text, a space, 20 for the bar with its brackets and 5 for the percentage. Filled
    // cells are rounded down: 42% of 18 cells is 7.56, drawn as 7.
    const Case cases[] = {
        // 15 columns for the serial number, 36 for the text, the rest for
        // the bar; the text has what a bar 60 cells wide leaves.
        {140,
         {"TSY-0245-0001  " + kSending + Repeated(' ', 38) + "[" + Repeated('#', 25) + Repeated('.', 35) + "]  42%",
          "TSY-0245-0002  " + kRebooting + Repeated(' ', 22) + "[" + Repeated('#', 60) + "] 100%",
          "TSY-0245-0003  " + kConnecting}},
        {80,
         {"TSY-0245-0001  " + kSending + Repeated(' ', 20) + "[" + Repeated('#', 7) + Repeated('.', 11) + "]  42%",
          "TSY-0245-0002  " + kRebooting + "    [" + Repeated('#', 18) + "] 100%", "TSY-0245-0003  " + kConnecting}},
        // The narrowest bar, 10 cells; the text is cut.
        {60,
         {"TSY-0245-0001  " + kSending + Repeated(' ', 8) + "[####......]  42%",
          "TSY-0245-0002  Waiting for reboot to... [##########] 100%", "TSY-0245-0003  " + kConnecting}},
        // No room for a bar: the percentage alone.
        {45,
         {"TSY-0245-0001  " + kSending + "       42%", "TSY-0245-0002  Waiting for reboot ... 100%",
          "TSY-0245-0003  " + kConnecting}},
        {30, {"TSY-0245-0001  Send...  42%", "TSY-0245-0002  Wait... 100%", "TSY-0245-0003  Waiting f..."}},
        // Not even the serial number.
        {12, {"TSY-0245-", "TSY-0245-", "TSY-0245-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        // A height of 24 leaves room for the three rows, so only the width shapes the result here.
        const Lines lines = BoardLines(rows, c.columns, 24);
        EXPECT_EQ(c.lines, lines);
        for (const std::string& line : lines)
            EXPECT_LE(TextColumns(line), c.columns - 3) << line;
    }
}

// The tab and the newline in the first text each come out as one space, since a line break inside
// a row would upset the count of rows to go back over. Widths are counted in characters, not
// bytes: at 62 columns the second row has 59, 15 for the serial number and 44 for the text with
// its dots, where "ö" is one column but two bytes in UTF-8.
TEST(BoardLines, ATextIsOneLineCutBetweenCharacters)
{
    const std::vector<BoardRow> rows = {
        {"TSY-0245-0001", "Übertragung\tläuft\nweiter", -1, false},
        {"TSY-0245-0002", "Schreibe Sektor 3 von 32 (Flash wird gelöscht)", -1, false},
    };
    EXPECT_EQ((Lines{"TSY-0245-0001  Übertragung läuft weiter",
                     "TSY-0245-0002  Schreibe Sektor 3 von 32 (Flash wird gelö..."}),
              BoardLines(rows, 62, 24));
    EXPECT_EQ((Lines{"TSY-0245-0001  Übertragung lä...", "TSY-0245-0002  Schreibe Sekto..."}),
              BoardLines(rows, 35, 24));
}

// A board taller than the terminal could not be taken back to its start.
TEST(BoardLines, ABoardTallerThanTheTerminalShowsTheRunningInstrumentsFirst)
{
    std::vector<BoardRow> rows;
    for (const char* serial : {"TSY-0245-0001", "TSY-0245-0002", "TSY-0245-0003", "TSY-0245-0004", "TSY-0245-0005"})
        rows.push_back({serial, kSending, -1, false});
    // Indexes 0, 2 and 4 are the serial numbers ending in 1, 3 and 5, which leaves 2 and 4
    // running.
    for (const size_t at : {0, 2, 4}) {
        rows[at].ended = true;
        rows[at].text = "Update completed successfully.";
    }
    // A height of 4 gives three lines, as one row stays free. The last of them counts what is left
    // out, so two instruments fit and 5 - 2 = 3 are counted.
    EXPECT_EQ((Lines{"TSY-0245-0002  " + kSending, "TSY-0245-0004  " + kSending, "... and 3 more instruments"}),
              BoardLines(rows, 80, 4));
    // Running instruments come first only in the choice of rows. Those chosen keep the board's
    // order, so the ended 0001 stands above the running 0002.
    EXPECT_EQ((Lines{"TSY-0245-0001  Update completed successfully.", "TSY-0245-0002  " + kSending,
                     "TSY-0245-0004  " + kSending, "... and 2 more instruments"}),
              BoardLines(rows, 80, 5))
        << "then those that ended, in order";
    // With a height of 6 the five rows just fit, and no line is spent on a count.
    EXPECT_EQ(5u, BoardLines(rows, 80, 6).size()) << "a row free under the board";
}

// An outcome as a finished session reports it; any kind other than Updated gets exit code 1.
SessionOutcome Ended(SessionOutcome::Kind kind, const std::string& text)
{
    SessionOutcome outcome;
    outcome.kind = kind;
    outcome.text = text;
    outcome.exitCode = kind == SessionOutcome::Kind::Updated ? 0 : 1;
    return outcome;
}

// Standard output and error on the same terminal, as a user runs it.
TEST(BatchBoard, RedrawsItsRowsInPlaceWithOtherTextsAboveAndTheSummaryBelow)
{
    PseudoTerminal terminal(60);
    CBatchBoard board(terminal.Stream(), terminal.Stream(), Verbosity::Normal);
    ITerminalOutput& first = board.Instrument("TSY-0245-0001");
    EXPECT_EQ("TSY-0245-0001", terminal.Drawn());
    ITerminalOutput& second = board.Instrument("TSY-0245-0002");
    // The cursor rests at the end of the board's last line. A redraw returns to column one, goes
    // up one row less than the board has, and erases from there to the end of the screen. The
    // board has a single line at this point, so there is no upward movement yet.
    EXPECT_EQ("\r\033[JTSY-0245-0001\r\nTSY-0245-0002", terminal.Drawn()) << "the same line again, then the new one";

    first.Text(TextKind::Progress, kSending);
    first.Progress(42);
    const std::string firstSending = "TSY-0245-0001  " + kSending + Repeated(' ', 8) + "[####......]  42%";
    // Two calls, two redraws: the first with the new text and no percentage, the second with the
    // bar added.
    EXPECT_EQ("\r\033[1A\033[JTSY-0245-0001  " + kSending + "\r\nTSY-0245-0002\r\033[1A\033[J" + firstSending +
                  "\r\nTSY-0245-0002",
              terminal.Drawn());
    // The same percentage, a lower one, and a state at normal verbosity all leave the row alone.
    // The bar stays at 42 and does not fall back to 30.
    first.Progress(42);
    first.Progress(30);
    first.State(14, "Transferring");
    EXPECT_EQ("", terminal.Drawn()) << "nothing that changes the board";

    const std::string board42 = firstSending + "\r\nTSY-0245-0002";
    board.Text(TextKind::Warning, "Updates are in progress. Press Ctrl-C again to quit.");
    EXPECT_EQ("\r\033[1A\033[JUpdates are in progress. Press Ctrl-C again to quit.\r\n" + board42, terminal.Drawn());

    // The error is printed above the board, but the row itself does not change until the result
    // arrives, hence board42 again.
    second.Text(TextKind::Error, "ERROR: Lost contact with Tessaly.");
    EXPECT_EQ("\r\033[1A\033[JTSY-0245-0002: ERROR: Lost contact with Tessaly.\r\n" + board42, terminal.Drawn())
        << "an instrument's error above the board, named";

    SessionOutcome failed = Ended(SessionOutcome::Kind::Failed, "The update failed. The log of this session: /l");
    failed.reason = "ERROR: Lost contact with Tessaly.";
    // The reason already went above the board as the error text, so Result must not print it there
    // a second time; only the next step is new.
    failed.reasonShown = true;
    failed.nextStep = "Your Tessaly has no OS now.";
    second.Result(failed);
    // The ended row shows the reason rather than the outcome's general text, and has no percentage
    // because this instrument never reported one.
    const std::string boardFailed = firstSending + "\r\nTSY-0245-0002  ERROR: Lost contact with Tessaly.";
    EXPECT_EQ(
        "\r\033[1A\033[JTSY-0245-0002: Your Tessaly has no OS now.\r\n" + board42 + "\r\033[1A\033[J" + boardFailed,
        terminal.Drawn())
        << "the next step not said yet, then the reason in the row";
    second.Progress(90);
    second.Text(TextKind::Status, "late");
    EXPECT_EQ("", terminal.Drawn()) << "an ended row stays as it ended";

    first.Progress(100);
    first.Result(Ended(SessionOutcome::Kind::Updated, "Update completed successfully."));
    // Takes the output of the two calls above out of the way, so that the next comparison sees the
    // summary alone.
    terminal.Drawn();
    BatchOutcome outcome;
    outcome.rows = {{"TSY-0245-0001", "", Ended(SessionOutcome::Kind::Updated, "")}, {"TSY-0245-0002", "", failed}};
    outcome.exitCode = 1;
    outcome.text = "1 of 2 instruments was not updated: TSY-0245-0002.";
    board.Summary(outcome);
    // The whole board is already on the screen, so it is not drawn again: the leading "\n" just
    // leaves its last row, and the table and the closing text follow.
    EXPECT_EQ(OnTerminal("\n" + BatchSummaryTable(outcome) + outcome.text + "\n"), terminal.Drawn());
    // A redraw now would move up and erase part of the summary, so late texts and resizes must
    // draw nothing.
    first.Text(TextKind::Status, "late");
    board.Resized();
    EXPECT_EQ("", terminal.Drawn()) << "nothing after the summary";
}

// Terminals that reflow (tmux, VTE, Konsole, kitty) have wrapped each line
// drawn for the old width.
TEST(BatchBoard, AfterAResizeItGoesBackOverTheRowsTheOldLinesTakeNow)
{
    PseudoTerminal terminal(60);
    CBatchBoard board(terminal.Stream(), terminal.Stream(), Verbosity::Normal);
    for (const char* serial : {"TSY-0245-0001", "TSY-0245-0002"}) {
        ITerminalOutput& row = board.Instrument(serial);
        row.Text(TextKind::Progress, kSending);
        row.Progress(42);
    }
    terminal.Drawn();
    // Two lines of 57 columns take two rows of 30 each.
    terminal.Resize(30);
    board.Resized();
    // The old lines now fill four rows and the cursor is on the last, so it goes up three. Going
    // up one, as the number of lines suggests, would leave remains of the old board above the new
    // one.
    EXPECT_EQ("\r\033[3A\033[JTSY-0245-0001  Send...  42%\r\nTSY-0245-0002  Send...  42%", terminal.Drawn());
    terminal.Resize(80);
    board.Resized();
    // The lines drawn at 30 columns are 27 wide and still take one row each at 80, so going up one
    // is enough.
    EXPECT_EQ("\r\033[1A\033[JTSY-0245-0001  " + kSending + Repeated(' ', 20) + "[#######...........]  42%\r\n" +
                  "TSY-0245-0002  " + kSending + Repeated(' ', 20) + "[#######...........]  42%",
              terminal.Drawn());
}

// Once nothing is redrawn, the rows a short terminal left out can scroll
// away with the others.
TEST(BatchBoard, ABoardTallerThanTheTerminalEndsInFull)
{
    PseudoTerminal terminal(60, 3);
    CBatchBoard board(terminal.Stream(), terminal.Stream(), Verbosity::Normal);
    for (const char* serial : {"TSY-0245-0001", "TSY-0245-0002", "TSY-0245-0003"})
        board.Instrument(serial).Text(TextKind::Progress, kSending);
    const std::string before = terminal.Drawn();
    // A height of 3 allows two lines: one instrument and the count of the other two. Only the end
    // of the output is compared, because earlier redraws precede it.
    const std::string shortBoard = "TSY-0245-0001  " + kSending + "\r\n... and 2 more instruments";
    EXPECT_EQ(shortBoard, before.substr(before.size() - shortBoard.size()));
    BatchOutcome outcome;
    outcome.text = "All 3 instruments run the OS this program carries: 3 updated, 0 up to date already.";
    board.Summary(outcome);
    // The way back is one row, measured by the two lines that were on the screen and not by the
    // three now written. The outcome has no rows, so the closing text follows the board without a
    // table.
    EXPECT_EQ("\r\033[1A\033[JTSY-0245-0001  " + kSending + "\r\nTSY-0245-0002  " + kSending + "\r\nTSY-0245-0003  " +
                  kSending + "\r\n" + outcome.text + "\r\n",
              terminal.Drawn());
}

TEST(BatchBoard, VerboseSaysEverythingAboveTheBoardStamped)
{
    PseudoTerminal terminal(60);
    CBatchBoard board(terminal.Stream(), terminal.Stream(), Verbosity::Verbose);
    ITerminalOutput& row = board.Instrument("TSY-0245-0001");
    terminal.Drawn();
    row.State(14, "Transferring");
    row.Text(TextKind::Progress, kSending);
    // The time of day differs from run to run, so each stamp is replaced by a fixed text before
    // the comparison.
    const std::string drawn =
        std::regex_replace(terminal.Drawn(), std::regex(R"(\d\d:\d\d:\d\d\.\d{3} )"), "hh:mm:ss.mmm ");
    // The state, silent at normal verbosity, is printed here. The progress text appears twice,
    // stamped above the board and in the row, both in a single redraw.
    EXPECT_EQ(
        "\r\033[Jhh:mm:ss.mmm TSY-0245-0001: state Transferring (14)\r\nTSY-0245-0001"
        "\r\033[Jhh:mm:ss.mmm TSY-0245-0001: Sending update...\r\nTSY-0245-0001  Sending update...",
        drawn);
}

}  // namespace

// Whole paths in every row would make each row wider than a terminal; the
// logs share a folder, said once, and each row names its own file.
TEST(BatchSummary, TheLogsFolderIsSaidOnceAndEachRowNamesItsFile)
{
    const auto logged = [](const std::string& path) {
        SessionOutcome outcome;
        outcome.kind = SessionOutcome::Kind::Updated;
        outcome.logPath = path;
        return outcome;
    };
    BatchOutcome together;
    together.rows = {{"TSY-0245-0001", "", logged("/state/logs/session-1-TSY-0245-0001.log")},
                     {"TSY-0245-0002", "", logged("/state/logs/session-1-TSY-0245-0002.log")}};
    const std::string table = BatchSummaryTable(together);
    // The space before the name and the newline after it show that the last cell holds the file
    // name alone, without its folder.
    EXPECT_NE(std::string::npos, table.find(" session-1-TSY-0245-0001.log\n")) << table;
    EXPECT_EQ(std::string::npos, table.find("/state/logs/session")) << table;
    // The table ends in "\n", so the search backwards starts at size - 2 to skip it; it finds the
    // newline before the last line, and the text after that is the last line.
    EXPECT_EQ("The logs are in /state/logs.\n", table.substr(table.rfind('\n', table.size() - 2) + 1));

    // With two different folders there is none to say once, so both rows keep their whole path and
    // the closing line about the folder is absent.
    BatchOutcome apart = together;
    apart.rows[1].outcome.logPath = "/elsewhere/session-1-TSY-0245-0002.log";
    const std::string whole = BatchSummaryTable(apart);
    EXPECT_NE(std::string::npos, whole.find(" /state/logs/session-1-TSY-0245-0001.log\n")) << whole;
    EXPECT_NE(std::string::npos, whole.find(" /elsewhere/session-1-TSY-0245-0002.log\n")) << whole;
    EXPECT_EQ(std::string::npos, whole.find("The logs are in")) << whole;
}
