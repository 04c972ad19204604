#include "tests/support/RunningProgram.h"
#include "tests/support/TerminalPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string Shown(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Under a real terminal 60 columns wide: every row of the board is redrawn
// where it stands, so each instrument's row is there once at the end, none
// of them wrapped; the texts go above it and the summary below.
TEST(BatchBoardRun, OnATerminalEachInstrumentHasOneRowWithinTheWidthThenTheSummary)
{
    constexpr int kColumns = 60;
    TerminalPane pane({"--cli", "--all", "--simulate=instruments=3,unplug=40@2"}, kColumns, 40);
    ASSERT_EQ(1, pane.WaitForExit(60000)) << Shown(pane.Rows());
    const Lines lines = pane.Lines();
    SCOPED_TRACE(Shown(pane.Rows()));

    // A board row: the serial number, two spaces, the text and the
    // percentage (the table's rows have none at their end).
    const std::regex boardRow(R"((TSY-0245-000\d)  (.*) +(\[[#.]+\] )?( *\d+)%)");
    std::map<std::string, std::vector<size_t>> rows;
    for (size_t at = 0; at < lines.size(); ++at)
        if (std::smatch row; std::regex_match(lines[at], row, boardRow))
            rows[row[1]].push_back(at);
    ASSERT_EQ(3u, rows.size());
    for (const auto& [serial, at] : rows) {
        SCOPED_TRACE(serial);
        ASSERT_EQ(1u, at.size()) << "one row, redrawn in place";
        EXPECT_LE(lines[at[0]].size(), static_cast<size_t>(kColumns - 3)) << "never wrapped: " << lines[at[0]];
    }
    const size_t first = rows["TSY-0245-0001"][0];
    EXPECT_EQ(first + 1, rows["TSY-0245-0002"][0]);
    EXPECT_EQ(first + 2, rows["TSY-0245-0003"][0]);
    EXPECT_EQ("TSY-0245-0001  Update completed succ... [##########] 100%", lines[first]);
    EXPECT_TRUE(std::regex_match(lines[first + 1],
                                 std::regex(R"(TSY-0245-0002  ERROR: Lost contact w\.\.\. \[#*\.+\] +\d\d?%)")))
        << "stopped where it was unplugged: " << lines[first + 1];
    EXPECT_EQ("TSY-0245-0003  Update completed succ... [##########] 100%", lines[first + 2]);

    const auto above = [&](const std::string& text) {
        const auto found = std::find(lines.begin(), lines.end(), text);
        return found != lines.end() && static_cast<size_t>(found - lines.begin()) < first;
    };
    EXPECT_TRUE(above("3 instruments to update: TSY-0245-0001, TSY-0245-0002, TSY-0245-0003."));
    EXPECT_TRUE(above("TSY-0245-0002: ERROR: Lost contact with Tessaly."));
    ASSERT_LT(first + 3, lines.size());
    EXPECT_TRUE(std::regex_match(lines[first + 3], std::regex("INSTRUMENT +BEFORE +AFTER +OUTCOME +LOG")))
        << "the summary table right below the board";
    EXPECT_TRUE(std::regex_match(lines[first + 5], std::regex("TSY-0245-0002 .* failed \\(lost-contact\\) .*")));
    EXPECT_EQ("1 of 3 instruments was not updated: TSY-0245-0002. Without an OS now: TSY-0245-0002.", lines.back());
}

// As with one instrument: a dumb terminal knows no cursor movement, no
// colour is drawn for NO_COLOR to take away, and quiet shows no progress.
TEST(BatchBoardRun, ADumbTerminalOrQuietGetsTheLinesNoColorChangesNothing)
{
    struct Case {
        const char* name;
        const char* term;
        bool noColor;
        bool quiet;
        bool board;
    };
    const Case cases[] = {
        {"dumb", "dumb", false, false, false},
        {"NO_COLOR", "xterm", true, false, true},
        {"quiet", "xterm", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningProgram::Options options;
        options.onTerminal = true;
        options.environment = {{"TERM", c.term}};
        if (c.noColor)
            options.environment.emplace_back("NO_COLOR", "1");
        std::vector<std::string> arguments = {"--cli", "--all",
                                              "--simulate=instruments=2,erase-ms=0,write-kbps=0,reboot-ms=0"};
        if (c.quiet)
            arguments.push_back("--quiet");
        RunningProgram program(arguments, options);
        ASSERT_EQ(0, program.WaitForExit(30000)) << program.Output();
        const std::string& output = program.Output();
        EXPECT_EQ(c.board, output.find("\033[") != std::string::npos) << output;
        EXPECT_EQ(!c.board && !c.quiet, output.find("TSY-0245-0002: Progress: 100%") != std::string::npos) << output;
        EXPECT_NE(std::string::npos, output.find("All 2 instruments run the OS this program carries")) << output;
    }
}

}  // namespace
