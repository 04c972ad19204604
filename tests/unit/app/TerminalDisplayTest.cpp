/*
 * Feeds the terminal display and the JSON event writer the calls a session would make, and
 * compares the exact characters they print. PrintedText stands in for plain streams and
 * PseudoTerminal for a terminal of a chosen width, so a test makes its calls in order and then
 * reads the collected text. The expectations cover which stream a text goes to, what each
 * verbosity leaves out, how progress is thinned, and that a result ends the output. The last test
 * calls DecideUpdate directly with pairs of versions; it prints nothing and shares no state with
 * the others.
 */
#include "app/terminal/JsonEvents.h"
#include "app/terminal/TerminalDisplay.h"
#include "session/UpdateDecision.h"
#include "tests/support/PrintedText.h"
#include "tests/support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TestSupport::PrintedText;
using TestSupport::PseudoTerminal;
using Verbosity = ProgramOptions::Verbosity;

// An outcome whose reason and next step the texts before have said.
SessionOutcome Result(int exitCode, const std::string& text)
{
    // Any exit code but 0 becomes Kind::Failed. With both shown flags set, a display prints the
    // result line alone; a test that wants the reason and next step printed too has to clear the
    // flags, as the failure test below does.
    SessionOutcome outcome;
    outcome.kind = exitCode == 0 ? SessionOutcome::Kind::Updated : SessionOutcome::Kind::Failed;
    outcome.exitCode = exitCode;
    outcome.text = text;
    outcome.logPath = "/state/session.log";
    outcome.reasonShown = true;
    outcome.nextStepShown = true;
    return outcome;
}

// Progress is rounded down to tens and printed when the ten changes: 30 gives a line, the second
// 30, 31 and 39 give none, and 41 gives "Progress: 40%". The same error twice in a row is expected
// once on standard error.
TEST(TerminalDisplay, ProgressGoesToStandardOutputErrorsAndWarningsToStandardError)
{
    PrintedText out;
    PrintedText err;
    // The third argument chooses between lines and a drawn bar; with false, progress comes as
    // lines that end in a newline.
    CTerminalDisplay display(out.Stream(), err.Stream(), false, Verbosity::Normal);
    display.Text(TextKind::Progress, "Sending update...");
    display.Progress(30);
    display.Progress(30);
    display.Progress(31);
    display.Progress(39);
    display.Progress(41);
    display.Text(TextKind::Warning, "Connected, but unable to get TP version and build.");
    display.Text(TextKind::Error, "ERROR: Sending update failed.");
    display.Text(TextKind::Error, "ERROR: Sending update failed.");
    // At normal verbosity a state leaves no trace on either stream, so neither expected text
    // mentions it.
    display.State(1, "Stopped");
    display.Result(Result(1, "The update failed. The log of this session: /state/session.log"));
    // After the result line a text is dropped, even an error: "too late" is in neither expected
    // text.
    display.Text(TextKind::Error, "too late");
    display.Progress(40);
    EXPECT_EQ("Sending update...\nProgress: 30%\nProgress: 40%\n", out.Text()) << "in steps of ten";
    EXPECT_EQ(
        "Connected, but unable to get TP version and build.\nERROR: Sending update failed.\n"
        "The update failed. The log of this session: /state/session.log\n",
        err.Text());
}

// Both cases get the same status, progress and warning calls. The warning survives quiet in both,
// while the result line moves with the exit code: to standard output for 0, to standard error for
// 1.
TEST(TerminalDisplay, QuietLeavesOutProgressAndInformationOnly)
{
    struct Case {
        int exitCode;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {0, "Update completed successfully.\n", "Warning: the log cannot be written\n"},
        {1, "", "Warning: the log cannot be written\nErase sector 3 failed\nThe update failed.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        PrintedText out;
        PrintedText err;
        CTerminalDisplay display(out.Stream(), err.Stream(), false, Verbosity::Quiet);
        display.Text(TextKind::Status, "Tessaly OS Update");
        display.Text(TextKind::Status, "Connected, but unable to get TP version and build.");
        display.Text(TextKind::Warning, "Warning: the log cannot be written");
        display.Progress(50);
        if (c.exitCode != 0)
            display.Text(TextKind::Error, "Erase sector 3 failed");
        // Sent with both exit codes on purpose. In the failing case standard output must stay
        // empty, which shows that quiet drops the verdict itself; the success line of the first
        // case therefore comes from Result.
        display.Text(TextKind::Verdict, "Update completed successfully.");
        display.Result(Result(c.exitCode, c.exitCode == 0 ? "Update completed successfully." : "The update failed."));
        EXPECT_EQ(c.out, out.Text());
        EXPECT_EQ(c.err, err.Text());
    }
}

// The engine goes back from the erase's 50 to the transfer's 30; what is
// shown and emitted never does.
TEST(TerminalDisplay, ProgressNeverGoesBackwards)
{
    PrintedText out;
    PrintedText err;
    CTerminalDisplay display(out.Stream(), err.Stream(), false, Verbosity::Normal);
    PrintedText json;
    CJsonEvents events(json.Stream(), Verbosity::Normal);
    // The display rounds down and waits for a higher ten: 0, 7, 22 print 0 and 20, then 50 prints,
    // 30 and 47 lie below it and print nothing, 64 prints 60. The events keep the exact
    // percentage, so 7, 22 and 64 appear there unrounded, but 30 and 47 are dropped as well.
    for (const int percent : {0, 7, 22, 50, 30, 47, 64, 100}) {
        display.Progress(percent);
        events.Progress(percent);
    }
    EXPECT_EQ("Progress: 0%\nProgress: 20%\nProgress: 50%\nProgress: 60%\nProgress: 100%\n", out.Text());
    // The stream also carries a start event, which has no percentage, so the lines are filtered by
    // their event name before the numbers are collected.
    std::vector<int> emitted;
    std::istringstream lines(json.Text());
    for (std::string line; std::getline(lines, line);)
        if (const nlohmann::json event = nlohmann::json::parse(line); event["event"] == "progress")
            emitted.push_back(event["percent"]);
    EXPECT_EQ((std::vector<int>{0, 7, 22, 50, 64, 100}), emitted);
}

// A verbose line starts with hours, minutes, seconds and milliseconds. Long strings in a frame are
// shortened to their first 48 characters followed by the full length, here 200; the number beside
// it is printed as it is.
TEST(TerminalDisplay, VerboseStampsEachLineAndShowsStatesRequestsAndReplies)
{
    PrintedText out;
    PrintedText err;
    CTerminalDisplay display(out.Stream(), err.Stream(), false, Verbosity::Verbose);
    display.State(9, "AwaitVersion");
    display.Traffic(true, {{"class", "CQryVersion"}, {"fields", nlohmann::ordered_json::object()}});
    display.Traffic(false, {{"class", "CReqXfrData"}, {"fields", {{"data", std::string(200, 'a')}, {"length", 100}}}});
    display.Text(TextKind::Progress, "Sending update...");
    const std::string stamp = R"(\d\d:\d\d:\d\d\.\d{3} )";
    // regex_match has to cover the whole output, so an extra line or one without a stamp fails the
    // test. The second pattern needs the raw string delimiter x because it contains a parenthesis
    // followed by a quote, which would end a plain raw string early.
    const std::regex expected(stamp + R"(state AwaitVersion \(9\)\n)" + stamp + R"(sent CQryVersion \{\}\n)" + stamp +
                              R"x(received CReqXfrData \{"data":"a{48}\.\.\. \(200 characters\)","length":100\}\n)x" +
                              stamp + R"(Sending update\.\.\.\n)");
    EXPECT_TRUE(std::regex_match(out.Text(), expected)) << out.Text();
}

// The bar's width is the terminal's less 8, at most 60 and at least 10. Seven of the 8 columns are
// the brackets and the five characters of the percentage; the eighth stays empty, so 30 columns
// get a line of 29.
TEST(TerminalDisplay, OnATerminalTheBarFitsTheWidthFollowsAResizeAndStopsAtTheResult)
{
    PseudoTerminal terminal(30);
    PrintedText err;
    CTerminalDisplay display(terminal.Stream(), err.Stream(), true, Verbosity::Normal);
    display.Progress(50);
    // 30 columns leave 22 for the bar itself.
    const std::string narrowHalf = "\r[" + std::string(11, '#') + std::string(11, '.') + "]  50%";
    // Drawn() yields what was written since it was last asked, so each expectation below covers
    // one step and the order of the steps matters.
    EXPECT_EQ(narrowHalf, terminal.Drawn());

    display.Text(TextKind::Progress, "Restarting...");
    EXPECT_EQ("\r\033[KRestarting...\r\n" + narrowHalf, terminal.Drawn()) << "texts go above the bar";

    terminal.Resize(200);
    // Changing the terminal's size draws nothing by itself; the display redraws when Resized() is
    // called. The old 29 columns still fit one row of 200, so clearing that row is enough.
    display.Resized();
    const std::string wideHalf = "\r[" + std::string(30, '#') + std::string(30, '.') + "]  50%";
    EXPECT_EQ("\r\033[K" + wideHalf, terminal.Drawn()) << "at most 60 wide";

    // The 67 columns drawn wrap onto three rows of 30: up two, clear, draw.
    terminal.Resize(30);
    display.Resized();
    EXPECT_EQ("\r\033[2A\033[J" + narrowHalf, terminal.Drawn());

    // Too narrow for the smallest bar (10 and its 8 columns): only the
    // percentage, which cannot wrap.
    terminal.Resize(17);
    display.Resized();
    EXPECT_EQ("\r\033[1A\033[J\r 50%", terminal.Drawn()) << "the 29 columns drawn took two rows of 17";
    // 18 columns are the narrowest that hold a bar: 18 - 8 = 10, half of it filled at 50%. The
    // bare percentage before it took one row, so no row has to be climbed.
    terminal.Resize(18);
    display.Resized();
    EXPECT_EQ("\r\033[K\r[#####.....]  50%", terminal.Drawn());

    // The result erases the bar and takes its place, leaving no half-drawn bar above the shell's
    // next prompt.
    display.Result(Result(0, "Update completed successfully."));
    EXPECT_EQ("\r\033[KUpdate completed successfully.\r\n", terminal.Drawn());
    display.Progress(100);
    display.Resized();
    display.Text(TextKind::Status, "late");
    EXPECT_EQ("", terminal.Drawn()) << "nothing after the result line";
}

// Nine lines would come from the start event and the eight calls; the repeated 42 and the text
// after the result are dropped, which leaves seven. Verbose is needed here for the request to be
// among them.
TEST(JsonEvents, OneObjectPerLineThatParsesBackAndNothingAfterTheResult)
{
    PrintedText out;
    CJsonEvents events(out.Stream(), Verbosity::Verbose);
    events.Text(TextKind::Warning, "Connected, but unable to get TP version and build.");
    events.State(14, "Transferring");
    events.Progress(42);
    events.Progress(42);
    events.Traffic(true, {{"class", "CReqErase"}});
    events.Instrument({{"serialNumber", "TSY-0245-0001"}}, "Tessaly");
    events.Result(Result(1, "The update failed."));
    events.Text(TextKind::Status, "late");

    std::vector<nlohmann::json> lines;
    std::istringstream stream(out.Text());
    for (std::string line; std::getline(stream, line);)
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(7u, lines.size()) << out.Text();
    for (const nlohmann::json& line : lines)
        EXPECT_TRUE(std::regex_match(line["time"].get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")));
    EXPECT_EQ("start", lines.front()["event"]) << "the stream starts with its versions";
    EXPECT_EQ(1, lines.front()["schemaVersion"]);
    EXPECT_EQ("tessaly-os-update", lines.front()["program"]);
    // With the start event gone, the indexes follow the calls: 0 text, 1 state, 2 progress, 3
    // request, 4 instrument, 5 result.
    lines.erase(lines.begin());
    EXPECT_EQ("text", lines[0]["event"]);
    EXPECT_EQ("warning", lines[0]["kind"]);
    EXPECT_EQ(14, lines[1]["state"]);
    EXPECT_EQ("Transferring", lines[1]["name"]);
    EXPECT_EQ(42, lines[2]["percent"]);
    EXPECT_EQ("sent", lines[3]["event"]);
    EXPECT_EQ("CReqErase", lines[3]["frame"]["class"]);
    EXPECT_EQ("TSY-0245-0001", lines[4]["serialNumber"]);
    EXPECT_EQ("result", lines[5]["event"]);
    EXPECT_EQ(1, lines[5]["exitCode"]);
    EXPECT_EQ("failed", lines[5]["outcome"]);
    EXPECT_EQ("/state/session.log", lines[5]["log"]);
}

// Of the eight calls three leave an event: the error, the next step and the result. The start
// event comes in quiet mode too, so a reader still gets the schema version.
TEST(JsonEvents, QuietLeavesOutProgressStatesAndInformation)
{
    PrintedText out;
    CJsonEvents events(out.Stream(), Verbosity::Quiet);
    events.Text(TextKind::Progress, "Sending update...");
    events.Text(TextKind::Status, "Your current OS is v1.07, build 340.");
    events.Progress(10);
    events.State(14, "Transferring");
    events.Traffic(true, {{"class", "CReqErase"}});
    events.Text(TextKind::Error, "Erase sector 3 failed");
    events.Text(TextKind::NextStep, "To try again, unplug your Tessaly and plug it in again.");
    events.Result(Result(1, "The update failed."));
    std::istringstream stream(out.Text());
    std::vector<std::string> roles;
    for (std::string line; std::getline(stream, line);) {
        const nlohmann::json event = nlohmann::json::parse(line);
        // Text events share one event name and are told apart by their role; the others are listed
        // by the event name itself.
        roles.push_back(event["event"] == "text" ? event["role"].get<std::string>()
                                                 : event["event"].get<std::string>());
    }
    EXPECT_EQ((std::vector<std::string>{"start", "error", "next-step", "result"}), roles);
}

// The reason and the next step of a failure come before its result line,
// unless the texts before said them already.
TEST(TerminalDisplay, AFailureEndsWithItsReasonAndNextStepThenTheResultLine)
{
    PrintedText out;
    PrintedText err;
    CTerminalDisplay display(out.Stream(), err.Stream(), false, Verbosity::Quiet);
    // An error printed earlier does not count as the reason having been given. The flags in the
    // outcome decide, so this text and the reason both appear.
    display.Text(TextKind::Error, "CITProtocol::OnError 20 (Bulk pipe write failed: No such device)");
    SessionOutcome outcome = Result(1, "The update failed. The log of this session: /state/session.log");
    outcome.reason = "ERROR: Lost contact with Tessaly.";
    outcome.reasonShown = false;
    outcome.nextStep = "Your Tessaly has no OS now.";
    outcome.nextStepShown = false;
    display.Result(outcome);
    EXPECT_EQ(
        "CITProtocol::OnError 20 (Bulk pipe write failed: No such device)\nERROR: Lost contact with Tessaly.\n"
        "Your Tessaly has no OS now.\nThe update failed. The log of this session: /state/session.log\n",
        err.Text());
    EXPECT_EQ("", out.Text());
}

// The version is compared first and the build only between equal versions: 109 build 5 is newer
// than 108 build 362 although 5 is less than 362. Reinstall turns only the equal case into
// Install, and allowOlder only the older one.
TEST(UpdateDecision, TheTerminalWritesOnlyANewerOrAskedForOS)
{
    const OsVersion image{108, 362};
    struct Case {
        OsVersion instrument;
        bool reinstall;
        bool allowOlder;
        UpdateDecision decision;
    };
    // 0xFFFF is not compared as a large number. With version 108 and build 0xFFFF the image is
    // installed, though 65535 exceeds 362; with version 109 the version alone already makes the
    // image older, whatever the build.
    const Case cases[] = {
        {{107, 340}, false, false, UpdateDecision::Install},
        {{108, 361}, false, false, UpdateDecision::Install},
        {{108, 362}, false, false, UpdateDecision::AlreadyUpToDate},
        {{108, 362}, true, false, UpdateDecision::Install},
        {{108, 363}, false, false, UpdateDecision::ImageIsOlder},
        {{109, 5}, false, false, UpdateDecision::ImageIsOlder},
        {{109, 5}, true, false, UpdateDecision::ImageIsOlder},
        {{109, 5}, false, true, UpdateDecision::Install},
        {{108, 362}, false, true, UpdateDecision::AlreadyUpToDate},
        {{0xFFFF, 0xFFFF}, false, false, UpdateDecision::Install},
        {{109, 0xFFFF}, false, false, UpdateDecision::ImageIsOlder},
        {{109, 0xFFFF}, false, true, UpdateDecision::Install},
        {{108, 0xFFFF}, false, false, UpdateDecision::Install},
        {{107, 0xFFFF}, false, false, UpdateDecision::Install},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.instrument.version << "." << c.instrument.build << " reinstall "
                                        << c.reinstall << " allow-older " << c.allowOlder);
        EXPECT_EQ(c.decision, DecideUpdate(c.instrument, image, c.reinstall, c.allowOlder));
    }
}

}  // namespace
