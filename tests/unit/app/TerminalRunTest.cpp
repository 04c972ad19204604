/*
 * Starts the program as a child process, mostly with --simulate in place of a real instrument, and
 * judges it from outside: by its exit code, its two output streams and the session log it leaves.
 * A test builds a RunningProgram from arguments and options, may wait for a text and send a
 * signal, then waits for the exit and checks what was printed. Exit codes carry the main contract:
 * 0 for success, 1 for a failed or refused update, 2 for a command line or choice the user must
 * correct, and 128 plus the signal number after an interruption.
 */
#include "ProgramVersion.h"
#include "tests/support/DriverStoreFixture.h"
#include "tests/support/RunningProgram.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An upper bound for one wait, not a usual running time. It also gives some cases their meaning: a
// run that sat out its full --wait 60, or a simulated reboot of 600000 ms, would not end
// comfortably within it.
constexpr int kRunTimeoutMs = 60000;
constexpr const char* kSuccess = "Update completed successfully.";
// Quick reboots: the tests wait for the program, not for the instrument.
constexpr const char* kQuick = "--simulate=reboot-ms=100";

// Trailing newlines are skipped first, so "a\nb\n\n" gives "b": end is 2, the newline before it is
// at 1, and one character is taken from 2. Output that is empty or holds newlines alone gives an
// empty string; a single line without a newline is returned whole.
std::string LastLine(const std::string& output)
{
    const size_t end = output.find_last_not_of('\n');
    if (end == std::string::npos)
        return {};
    const size_t start = output.rfind('\n', end);
    return output.substr(start == std::string::npos ? 0 : start + 1,
                         end - (start == std::string::npos ? 0 : start + 1) + 1);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The last count lines, without their newlines.
std::vector<std::string> LastLines(const std::string& output, size_t count)
{
    // Output with fewer lines than asked for gives all it has, since the minimum keeps the
    // iterator from moving before the beginning. Callers therefore check the size before they
    // index the result. Unlike LastLine, an empty line at the end counts as a line here.
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    lines.erase(lines.begin(), lines.end() - std::min(count, lines.size()));
    return lines;
}

// A session that ended before anything was written says so last, naming
// its log.
bool SaysNothingWasUpdated(const std::string& line)
{
    // rfind with position 0 can match only at the beginning, which makes this a prefix test. The
    // slash at the end of the prefix demands that the log is named by an absolute path.
    return line.rfind("Nothing was updated. The log of this session: /", 0) == 0;
}

// Without this option Output() holds both streams together, which is what tests that look for an
// error text in Output() rely on. With it, Errors() has standard error for itself.
RunningProgram::Options SeparateStreams()
{
    RunningProgram::Options options;
    options.separateErrors = true;
    return options;
}

// The only session log the program wrote into its state directory.
std::string TheLog(const RunningProgram& program)
{
    // An ASSERT cannot be used in a function that returns a value, so a wrong number of logs is
    // recorded as a failure and the function goes on: with no log it returns an empty string, with
    // several the last one.
    const std::vector<fs::path> logs = SessionLogs(program.StateHome() / "tessaly-os-update");
    EXPECT_EQ(1u, logs.size());
    return logs.empty() ? std::string() : ReadFile(logs.back());
}

// Parsing throws on a line that is not JSON, an empty one included, so using this helper already
// checks that nothing else was printed among the events.
std::vector<nlohmann::json> JsonLines(const std::string& output)
{
    std::vector<nlohmann::json> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Runs with the simulation's own reboot time instead of the short one. The steps are looked up one
// by one, so their presence is checked but not their order.
TEST(TerminalRun, ASimulatedUpdateEndsWithItsSuccessAndExitCode0)
{
    RunningProgram program({"--cli", "--simulate"});
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs)) << program.Output();
    EXPECT_EQ(kSuccess, LastLine(program.Output())) << program.Output();
    for (const char* step :
         {"OS to install: v1.08", "Your current OS is v1.07, build 340.", "Rebooting to update mode...",
          "Freeing space for update...", "Sending update...", "Progress: 100%", "Waiting for reboot to complete..."})
        EXPECT_TRUE(Contains(program.Output(), step)) << step;
}

// Progress and the result on standard output, errors and warnings on
// standard error; a failure's last line names the session's log.
TEST(TerminalRun, ProgressGoesToStandardOutputAndErrorsToStandardError)
{
    RunningProgram updated({"--cli", kQuick}, SeparateStreams());
    EXPECT_EQ(0, updated.WaitForExit(kRunTimeoutMs)) << updated.Output() << updated.Errors();
    EXPECT_EQ(kSuccess, LastLine(updated.Output()));
    EXPECT_TRUE(Contains(updated.Output(), "Sending update...\n"));
    // The same words go to standard error when they are sent as a warning, as the display's own
    // test does; here they arrive as a status and belong to standard output.
    EXPECT_TRUE(Contains(updated.Output(), "Connected, but unable to get TP version and build.\n")) << "a status";
    for (const char* progress : {"Tessaly OS Update", "Sending update...", "Progress: ", kSuccess})
        EXPECT_FALSE(Contains(updated.Errors(), progress)) << progress;

    // erase-nak=3 makes the instrument refuse the third sector, after the erase has begun. The
    // progress text is therefore still on standard output while the error and the result line are
    // on standard error.
    RunningProgram failed({"--cli", "--simulate=reboot-ms=100,erase-nak=3"}, SeparateStreams());
    EXPECT_EQ(1, failed.WaitForExit(kRunTimeoutMs)) << failed.Output() << failed.Errors();
    EXPECT_TRUE(Contains(failed.Output(), "Freeing space for update...\n"));
    EXPECT_FALSE(Contains(failed.Output(), "Erase sector 3 failed"));
    EXPECT_FALSE(Contains(failed.Output(), "The update failed"));
    EXPECT_TRUE(Contains(failed.Errors(), "Erase sector 3 failed\n"));
    const std::string last = LastLine(failed.Errors());
    const std::string prefix = "The update failed. The log of this session: ";
    // Asserted, because the path is cut out by the prefix's length: whatever follows the prefix on
    // the last line is taken as the log's path and opened.
    ASSERT_EQ(0u, last.find(prefix)) << failed.Errors();
    const fs::path log = last.substr(prefix.size());
    EXPECT_EQ(failed.StateHome() / "tessaly-os-update", log.parent_path());
    EXPECT_TRUE(Contains(ReadFile(log), "Erase sector 3 failed"));
}

// A half-written instrument cannot tell its OS version, and it is in update mode already. The
// update must accept the first and leave out the reboot it normally begins with.
TEST(TerminalRun, AnInstrumentLeftHalfWrittenByAnInterruptedUpdateIsUpdated)
{
    RunningProgram program({"--cli", "--simulate=half-written"});
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs)) << program.Output();
    EXPECT_EQ(kSuccess, LastLine(program.Output())) << program.Output();
    EXPECT_NE(std::string::npos, program.Output().find("Connected, but unable to get OS version and build."));
    EXPECT_EQ(std::string::npos, program.Output().find("Rebooting to update mode...")) << "already in update mode";
}

// --wait bounds the wait for an instrument to appear, not its restarts.
TEST(TerminalRun, AShortWaitDoesNotFailASlowReboot)
{
    // The reboot takes 3000 ms and the wait is 1 second, so the run would fail if the same limit
    // covered the instrument's return.
    RunningProgram program({"--cli", "--wait", "1", "--simulate=reboot-ms=3000"});
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs)) << program.Output();
    EXPECT_EQ(kSuccess, LastLine(program.Output())) << program.Output();
}

TEST(TerminalRun, FailuresExitWith1AfterSayingWhy)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
    };
    // Each text must appear somewhere in the combined output. Texts with a newline inside also fix
    // that the two lines follow each other directly, such as the cause and the advice after it.
    // The last case shows the limit for restarts: the reboot would take ten minutes, --reboot-wait
    // gives up after 2 seconds.
    const Case cases[] = {
        {{"--cli", "--simulate=erase-nak=3"}, "Erase sector 3 failed"},
        {{"--cli", "--simulate=xfr-data-nak=2"}, "ERROR: Sending update failed."},
        {{"--cli", "--simulate=busy"},
         "Unable To Contact Tessaly\nUnable to contact the Tessaly connected to the USB-port. The instrument appears "
         "to be in use by another application."},
        {{"--cli", "--wait", "2"}, "ERROR: No Tessaly connected within 2 seconds."},
        // Said at once, not after the wait, as if nothing were connected.
        {{"--cli", "--wait", "60", "--simulate=identify-fail"},
         "ERROR: The Tessaly connected did not identify itself.\nPlease unplug it and plug it in again."},
        {{"--cli", "--simulate=stay-in-os,reboot-ms=100"}, "ERROR: Synth is still not in update mode after reboot."},
        {{"--cli", "--reboot-wait", "2", "--simulate=reboot-ms=600000"},
         "Rebooting to update mode...\nYour Tessaly has not come back after restarting. Please unplug it and plug it "
         "in again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        RunningProgram program(c.arguments);
        EXPECT_EQ(1, program.WaitForExit(kRunTimeoutMs)) << program.Output();
        EXPECT_TRUE(Contains(program.Output(), c.said)) << program.Output();
        // A failed run must not claim success anywhere, not just in its last line.
        EXPECT_FALSE(Contains(program.Output(), kSuccess));
    }
}

TEST(TerminalRun, QuietSaysOnlyErrorsAndTheResultVerboseStampsStatesRequestsAndReplies)
{
    RunningProgram quiet({"--cli", "--quiet", kQuick}, SeparateStreams());
    EXPECT_EQ(0, quiet.WaitForExit(kRunTimeoutMs));
    // Compared as a whole: with --quiet a successful run prints its result line and nothing else
    // on either stream.
    EXPECT_EQ(std::string(kSuccess) + "\n", quiet.Output());
    EXPECT_EQ("", quiet.Errors());

    RunningProgram quietFailure({"--cli", "--quiet", "--simulate=reboot-ms=100,erase-nak=3"}, SeparateStreams());
    EXPECT_EQ(1, quietFailure.WaitForExit(kRunTimeoutMs));
    EXPECT_EQ("", quietFailure.Output());
    // The pattern has to match all of standard error, and a dot does not match a newline, so there
    // are exactly three lines: the error, the next step and the result.
    EXPECT_TRUE(
        std::regex_match(quietFailure.Errors(), std::regex("Erase sector 3 failed\nYour Tessaly has no OS now\\..*\n"
                                                           "The update failed. The log of this session: .*\n")))
        << quietFailure.Errors();

    RunningProgram verbose({"--cli", "--verbose", kQuick}, SeparateStreams());
    EXPECT_EQ(0, verbose.WaitForExit(kRunTimeoutMs));
    std::istringstream lines(verbose.Output());
    // Each line of standard output must carry the stamp, the result line included; that is why the
    // check for success below looks inside the last line instead of comparing it.
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\d\d:\d\d:\d\d\.\d{3} )"))) << line;
    for (const char* seen :
         {"state AwaitOSVersion (7)", "sent CQryVersionSpec {\"mode\":0}", "received CRpyVersionSpec",
          "state Transferring (14)", "sent CReqErase", "received CAckErase", "sent CReqXfrData",
          "instrument Tessaly, serial number TSY-0245-0001", "state AwaitFinalReconnect (18)"})
        EXPECT_TRUE(Contains(verbose.Output(), seen)) << seen;
    EXPECT_TRUE(Contains(LastLine(verbose.Output()), kSuccess));
    // The second search starts one character after the first hit, so it finds the success text
    // only if it was printed again.
    const size_t said = verbose.Output().find(kSuccess);
    EXPECT_EQ(std::string::npos, verbose.Output().find(kSuccess, said + 1)) << "said once\n" << verbose.Output();
}

// The terminal has no button: what the instrument runs decides.
TEST(TerminalRun, TheSameOrANewerOSIsLeftAloneUnlessAskedFor)
{
    // written tells whether the update is expected to reach the erase. It is separate from the
    // exit code because an instrument that is up to date also ends with 0, without being touched.
    struct Case {
        const char* faults;
        std::vector<std::string> options;
        int exitCode;
        const char* said;
        bool written;
    };
    // The image is v1.08 build 362. Build 400 of the same version is newer and refused, build 361
    // is older and replaced. A build of 65535 is printed as unknown, and v1.09 is refused by its
    // version alone. --reinstall repeats an equal OS but does not permit an older one; that takes
    // --allow-older.
    const Case cases[] = {
        {"os-version=108.362",
         {},
         0,
         "Your Tessaly runs v1.08, the OS this program carries: already up to date.",
         false},
        {"os-version=108.362", {"--reinstall"}, 0, kSuccess, true},
        {"os-version=109.5",
         {},
         1,
         "ERROR: The OS this program carries (v1.08, build 362) is older than the one your Tessaly runs (v1.09, "
         "build 5).",
         false},
        {"os-version=108.400",
         {},
         1,
         "(v1.08, build 362) is older than the one your Tessaly runs (v1.08, build 400).",
         false},
        {"os-version=109.65535",
         {},
         1,
         "(v1.08, build 362) is older than the one your Tessaly runs (v1.09, build "
         "unknown).",
         false},
        {"os-version=109.5", {"--reinstall"}, 1, "is older than the one your Tessaly runs", false},
        {"os-version=109.5", {"--allow-older"}, 0, kSuccess, true},
        {"os-version=108.361", {}, 0, kSuccess, true},
    };
    for (const Case& c : cases) {
        // The short reboot goes first in the same --simulate value, separated by a comma, so each
        // case adds just its version and options.
        std::vector<std::string> arguments = {"--cli", std::string("--simulate=reboot-ms=100,") + c.faults};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(testing::PrintToString(arguments));
        RunningProgram program(arguments);
        EXPECT_EQ(c.exitCode, program.WaitForExit(kRunTimeoutMs)) << program.Output();
        if (c.exitCode == 0) {
            EXPECT_TRUE(Contains(LastLine(program.Output()), c.said)) << program.Output();
        } else {
            // Why, what to do, and that nothing was written, in that order.
            const std::vector<std::string> last = LastLines(program.Output(), 3);
            ASSERT_EQ(3u, last.size());
            EXPECT_TRUE(Contains(last[0], c.said)) << program.Output();
            EXPECT_EQ("To install it all the same, run the program again with --allow-older.", last[1]);
            EXPECT_TRUE(SaysNothingWasUpdated(last[2])) << last[2];
        }
        // Freeing space is the step that begins to change the instrument, so its text stands for a
        // write. Comparing two booleans catches both a write that should not happen and one that
        // did not.
        EXPECT_EQ(c.written, Contains(program.Output(), "Freeing space for update...")) << program.Output();
    }
}

// Whatever interrupts an erase or a transfer (Ctrl-C, a service manager, a
// closed terminal), the first time the update goes on and the user is told
// once; a second signal ends the program.
TEST(TerminalRun, SignalsDuringTheUpdateWarnOnceThenEndIt)
{
    // The erase is slowed so that a signal sent on seeing its first text still arrives while the
    // erase is running.
    constexpr const char* kDuringErase = "--simulate=reboot-ms=100,erase-ms=100";
    // About two seconds of sending.
    constexpr const char* kDuringTransfer = "--simulate=reboot-ms=100,write-kbps=1000";
    // The warning depends on the signal: a user at the keyboard is told to press Ctrl-C again,
    // while SIGTERM and SIGHUP are named as what to send again.
    struct Case {
        int signal;
        const char* warning;
        const char* simulation;
        // The text after which the signal is sent.
        const char* after;
    };
    const Case cases[] = {
        {SIGINT, "Update is in progress. Press Ctrl-C again to quit.", kDuringErase, "Freeing space for update..."},
        {SIGTERM, "Update is in progress. Send SIGTERM again to quit.", kDuringErase, "Freeing space for update..."},
        {SIGHUP, "Update is in progress. Send SIGHUP again to quit.", kDuringErase, "Freeing space for update..."},
        {SIGINT, "Update is in progress. Press Ctrl-C again to quit.", kDuringTransfer, "Sending update..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signal << " after " << c.after);
        RunningProgram once({"--cli", c.simulation});
        // The signal may go out only after this text. Sent earlier, it would meet a program that
        // is not updating yet and ends at the first signal.
        ASSERT_TRUE(once.WaitForText(c.after, kRunTimeoutMs)) << once.Output();
        once.Signal(c.signal);
        EXPECT_EQ(0, once.WaitForExit(kRunTimeoutMs)) << once.Output();
        EXPECT_EQ(kSuccess, LastLine(once.Output()));
        const size_t warned = once.Output().find(c.warning);
        EXPECT_NE(std::string::npos, warned) << once.Output();
        // A second copy of the warning would start after the first, so the search goes on from one
        // character past it.
        EXPECT_EQ(std::string::npos, once.Output().find(c.warning, warned + 1)) << "told once";

        RunningProgram twice({"--cli", c.simulation});
        ASSERT_TRUE(twice.WaitForText(c.after, kRunTimeoutMs)) << twice.Output();
        twice.Signal(c.signal);
        // Waiting for the warning proves that the first signal was handled. Two equal signals sent
        // at once can merge while the first is pending, and the program would then see one.
        ASSERT_TRUE(twice.WaitForText(c.warning, kRunTimeoutMs)) << twice.Output();
        twice.Signal(c.signal);
        // The shell's convention of 128 plus the signal number: 130 for SIGINT, 143 for SIGTERM
        // and 129 for SIGHUP.
        EXPECT_EQ(128 + c.signal, twice.WaitForExit(kRunTimeoutMs)) << twice.Output();
        EXPECT_FALSE(Contains(twice.Output(), kSuccess));
        EXPECT_FALSE(Contains(twice.Output(), "Restarting...")) << "ended before the transfer did";
        EXPECT_TRUE(Contains(LastLine(twice.Output()), "Interrupted during the update. The log of this session: "));
    }
}

// A terminal that goes away hangs the program up and fails its writes (a
// pseudo-terminal with EIO, a pipe with EPIPE); the update still finishes,
// and the log tells how it ended.
TEST(TerminalRun, AnUpdateOutlivesTheTerminalItWasStartedFrom)
{
    for (const bool pseudoTerminal : {true, false}) {
        SCOPED_TRACE(pseudoTerminal ? "pseudo-terminal" : "pipe");
        RunningProgram::Options options;
        options.onTerminal = pseudoTerminal;
        // The slowed erase leaves time to close the output while the update is still under way.
        RunningProgram program({"--cli", "--simulate=reboot-ms=300,erase-ms=100"}, options);
        ASSERT_TRUE(program.WaitForText("Freeing space for update...", kRunTimeoutMs)) << program.Output();
        program.CloseOutput();
        // Closing a pseudo-terminal makes the kernel send SIGHUP itself. A pipe sends nothing when
        // its reader goes, so the test delivers the signal to bring both runs to the same state.
        if (!pseudoTerminal)
            program.Signal(SIGHUP);
        EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs));
        // The output has been closed, so beyond the exit code the log is the evidence: it must
        // hold both the signal and the successful end.
        const std::string log = TheLog(program);
        EXPECT_TRUE(Contains(log, "signal     SIGHUP\n")) << log;
        EXPECT_TRUE(Contains(log, "result     Update completed successfully. (exit code 0)\n")) << log;
    }
}

// With several instruments the program does not pick one. It exits with 2 as for a command line
// that must be changed, lists the serial numbers to choose from, and writes nothing.
TEST(TerminalRun, SeveralInstrumentsNeedASerialNumber)
{
    // The list belongs to the error: on standard error, also with --quiet.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--cli", "--simulate=instruments=2"},
          std::vector<std::string>{"--cli", "--quiet", "--simulate=instruments=2"}}) {
        SCOPED_TRACE(arguments[1]);
        RunningProgram unchosen(arguments, SeparateStreams());
        EXPECT_EQ(2, unchosen.WaitForExit(kRunTimeoutMs)) << unchosen.Output() << unchosen.Errors();
        EXPECT_TRUE(Contains(unchosen.Errors(), "  serial number      TSY-0245-0001\n")) << unchosen.Errors();
        EXPECT_TRUE(Contains(unchosen.Errors(), "  serial number      TSY-0245-0002\n")) << unchosen.Errors();
        // The ending has a fixed order: what is wrong, what to do, and that nothing was updated.
        // The list of instruments stands before these three lines, so the advice can speak of the
        // numbers above.
        const std::vector<std::string> last = LastLines(unchosen.Errors(), 3);
        ASSERT_EQ(3u, last.size());
        EXPECT_EQ("ERROR: 2 instruments are connected; choose one with --serial SERIAL.", last[0]);
        EXPECT_EQ("Run the program again with --serial and one of the serial numbers above.", last[1]);
        EXPECT_TRUE(SaysNothingWasUpdated(last[2])) << last[2];
        EXPECT_FALSE(Contains(unchosen.Output(), "Freeing space for update..."));
    }
    {
        // As JSON the list becomes one instrument event for each instrument found, and --quiet
        // keeps them, since a script needs them to choose. The outcome has a name of its own
        // rather than "failed".
        RunningProgram unchosen({"--cli", "--json", "--quiet", "--simulate=instruments=2"}, SeparateStreams());
        EXPECT_EQ(2, unchosen.WaitForExit(kRunTimeoutMs)) << unchosen.Output() << unchosen.Errors();
        std::vector<std::string> serials;
        for (const nlohmann::json& event : JsonLines(unchosen.Output()))
            if (event["event"] == "instrument")
                serials.push_back(event["serialNumber"].get<std::string>());
        EXPECT_EQ((std::vector<std::string>{"TSY-0245-0001", "TSY-0245-0002"}), serials) << unchosen.Output();
        EXPECT_EQ("several-instruments", JsonLines(unchosen.Output()).back()["outcome"]);
    }

    // The log must name the chosen instrument and not the other one, which shows that the choice
    // was followed.
    RunningProgram chosen({"--cli", "--simulate=instruments=2,reboot-ms=100", "--serial", "TSY-0245-0002"});
    EXPECT_EQ(0, chosen.WaitForExit(kRunTimeoutMs)) << chosen.Output();
    EXPECT_EQ(kSuccess, LastLine(chosen.Output()));
    const std::string log = TheLog(chosen);
    EXPECT_TRUE(Contains(log, "serial number TSY-0245-0002")) << log;
    EXPECT_FALSE(Contains(log, "serial number TSY-0245-0001")) << log;

    // An unknown serial number is waited for like an instrument that is not plugged in yet, here
    // for 2 seconds, and then ends with 1. The error names the instruments that are connected,
    // which helps to spot a mistyped number.
    RunningProgram missing({"--cli", "--simulate=instruments=2", "--serial", "TSY-9999", "--wait", "2"});
    EXPECT_EQ(1, missing.WaitForExit(kRunTimeoutMs));
    const std::vector<std::string> last = LastLines(missing.Output(), 3);
    ASSERT_EQ(3u, last.size());
    EXPECT_EQ(
        "ERROR: No Tessaly with serial number TSY-9999 connected within 2 seconds. Connected: TSY-0245-0001, "
        "TSY-0245-0002.",
        last[0]);
    EXPECT_TRUE(SaysNothingWasUpdated(last[2])) << last[2];

    // --list does not wait for the number to appear. It reports what is connected on standard
    // error, leaves standard output empty and ends with 1.
    RunningProgram listed({"--list", "--simulate=instruments=2", "--serial", "TSY-9999"}, SeparateStreams());
    EXPECT_EQ(1, listed.WaitForExit(kRunTimeoutMs));
    EXPECT_EQ("", listed.Output());
    EXPECT_EQ("No instrument with serial number TSY-9999 is connected; connected: TSY-0245-0001, TSY-0245-0002.\n",
              listed.Errors());
}

// Standard error stays empty even when the update fails, because with --json errors are events as
// well.
TEST(TerminalRun, JsonIsOneObjectPerEventEndingWithTheResult)
{
    struct Case {
        const char* faults;
        int exitCode;
        const char* outcome;
    };
    const Case cases[] = {
        {"--simulate=reboot-ms=100", 0, "updated"},
        {"--simulate=reboot-ms=100,erase-nak=3", 1, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        RunningProgram program({"--cli", "--json", c.faults}, SeparateStreams());
        EXPECT_EQ(c.exitCode, program.WaitForExit(kRunTimeoutMs));
        EXPECT_EQ("", program.Errors());
        const std::vector<nlohmann::json> events = JsonLines(program.Output());
        ASSERT_FALSE(events.empty());
        std::set<std::string> kinds;
        for (const nlohmann::json& event : events)
            kinds.insert(event["event"].get<std::string>());
        // The set is compared whole, so an unexpected kind of event fails too. Requests and
        // replies are not in it because they need --verbose.
        EXPECT_EQ((std::set<std::string>{"start", "text", "state", "instrument", "progress", "result"}), kinds);
        EXPECT_EQ("start", events.front()["event"]);
        EXPECT_EQ(1, events.front()["schemaVersion"]);
        EXPECT_EQ(PROJECT_VERSION, events.front()["version"]);
        const auto state =
            std::find_if(events.begin(), events.end(), [](const nlohmann::json& e) { return e["event"] == "state"; });
        // State 7 is where the program first goes, waiting for the OS version. The number and the
        // name are separate fields, so the name must not repeat the number as the terminal's text
        // does.
        EXPECT_EQ(7, (*state)["state"]);
        EXPECT_EQ("AwaitOSVersion", (*state)["name"]) << "the name alone";
        const nlohmann::json& result = events.back();
        EXPECT_EQ("result", result["event"]);
        EXPECT_EQ(c.exitCode, result["exitCode"]);
        EXPECT_EQ(c.outcome, result["outcome"]);
        // The path in the result must lead to a log that is really there after the program has
        // ended.
        EXPECT_TRUE(fs::exists(result["log"].get<std::string>()));
        const auto instrument = std::find_if(events.begin(), events.end(),
                                             [](const nlohmann::json& e) { return e["event"] == "instrument"; });
        EXPECT_EQ("TSY-0245-0001", (*instrument)["serialNumber"]);
        EXPECT_EQ(107, (*instrument)["runningProgram"]["version"]);
        // The instrument event holds the serial number at its top level; the result repeats the
        // instrument as an object of its own, so a script can read the result alone.
        EXPECT_EQ("TSY-0245-0001", result["instrument"]["serialNumber"]);
        // versionBefore is what the instrument ran at the start and image is what the program
        // carries. Both appear after a failure too, as the second case checks.
        EXPECT_EQ((nlohmann::json{{"version", 107}, {"build", 340}}), result["versionBefore"]);
        EXPECT_EQ((nlohmann::json{{"version", 108}, {"build", 362}}), result["image"]);
    }
}

// What a script needs to know of an outcome is in the result's fields, not
// in its wording.
TEST(TerminalRun, TheJsonResultSaysWhyWithCodesAndVersions)
{
    RunningProgram updated({"--cli", "--json", "--simulate=reboot-ms=100"}, SeparateStreams());
    EXPECT_EQ(0, updated.WaitForExit(kRunTimeoutMs));
    const nlohmann::json success = JsonLines(updated.Output()).back();
    // After a success the instrument's new version equals the image. The fields that explain a
    // failure are present with the value null, so a script can read them without first asking
    // whether they exist.
    EXPECT_EQ((nlohmann::json{{"version", 108}, {"build", 362}}), success["versionAfter"]);
    EXPECT_TRUE(success["error"].is_null());
    EXPECT_TRUE(success["reason"].is_null());
    EXPECT_TRUE(success["nextStep"].is_null());

    RunningProgram refused({"--cli", "--json", "--simulate=reboot-ms=100,erase-nak=3"}, SeparateStreams());
    EXPECT_EQ(1, refused.WaitForExit(kRunTimeoutMs));
    const std::vector<nlohmann::json> refusal = JsonLines(refused.Output());
    const nlohmann::json failure = refusal.back();
    // Guards the index below: the next-to-last event exists only if there are at least two.
    ASSERT_GE(refusal.size(), 2u);
    EXPECT_EQ("next-step", refusal[refusal.size() - 2]["role"]) << "the text events end as the terminal does";
    // The result repeats the advice word for word, so a reader of the result does not have to
    // collect the text events.
    EXPECT_EQ(failure["nextStep"], refusal[refusal.size() - 2]["text"]);
    EXPECT_EQ("ERROR: The Tessaly refused to erase sector 3 of its flash (result code 1).", failure["reason"]);
    // A refusal is the instrument's own answer, so it carries the reply's name and result code,
    // and there is no port error. The lost contact below is the opposite case: no answer came.
    EXPECT_EQ("refused", failure["error"]["kind"]);
    EXPECT_EQ(1, failure["error"]["resultCode"]);
    EXPECT_EQ("CAckErase", failure["error"]["reply"]);
    EXPECT_TRUE(failure["error"]["portError"].is_null());
    // The refusal came in the middle of the erase, so the old OS is already damaged. The advice
    // has to begin with that, and there is no version to report afterwards.
    EXPECT_EQ(true, failure["error"]["osIncomplete"]);
    EXPECT_EQ(0u, failure["nextStep"].get<std::string>().find("Your Tessaly has no OS now."));
    EXPECT_TRUE(failure["versionAfter"].is_null());

    // Unplugged while it sends: the lost contact, whichever notice came first.
    RunningProgram lost({"--cli", "--json", "--simulate=reboot-ms=100,no-ui,unplug=16"}, SeparateStreams());
    EXPECT_EQ(1, lost.WaitForExit(kRunTimeoutMs));
    const nlohmann::json gone = JsonLines(lost.Output()).back();
    EXPECT_EQ("lost-contact", gone["error"]["kind"]);
    EXPECT_EQ("ERROR: Lost contact with Tessaly.", gone["reason"]);
    EXPECT_TRUE(gone["error"]["portError"].is_null()) << "which port error comes first is chance";
    // Contact was lost while data was being sent, so the OS is incomplete even though the
    // instrument refused nothing.
    EXPECT_EQ(true, gone["error"]["osIncomplete"]);

    // Gone at its first request, before it told its versions: still named,
    // and nothing was being updated.
    RunningProgram early({"--cli", "--json", "--wait", "3", "--simulate=reboot-ms=100,unplug=1"}, SeparateStreams());
    EXPECT_EQ(1, early.WaitForExit(kRunTimeoutMs));
    const nlohmann::json before = JsonLines(early.Output()).back();
    EXPECT_EQ("TSY-0245-0001", before["instrument"]["serialNumber"]) << early.Output();
    EXPECT_EQ("lost-contact", before["error"]["kind"]);
    EXPECT_EQ(0u, before["text"].get<std::string>().find("Nothing was updated.")) << before;
    EXPECT_EQ(0u, before["nextStep"].get<std::string>().find("Connect your Tessaly")) << before;

    // One that did not identify itself is no instrument to update, and says why.
    RunningProgram unidentified({"--cli", "--json", "--simulate=identify-fail"}, SeparateStreams());
    EXPECT_EQ(1, unidentified.WaitForExit(kRunTimeoutMs));
    const nlohmann::json silent = JsonLines(unidentified.Output()).back();
    EXPECT_EQ("no-instrument", silent["outcome"]);
    EXPECT_EQ("not-identified", silent["error"]["kind"]);
    EXPECT_EQ("ERROR: The Tessaly connected did not identify itself.", silent["reason"]);
}

// A script that asks for JSON gets JSON also when the program refuses its
// command line or is asked for its version, from both programs; every run
// here is checked against the schema as all JSON runs are.
TEST(TerminalRun, UsageErrorsAndTheVersionAreJsonWhenAskedFor)
{
    // The outer loop runs the same checks against both executables, so their JSON for refused
    // command lines and for the version cannot drift apart.
    for (const bool terminalProgram : {false, true}) {
        SCOPED_TRACE(terminalProgram ? "tessaly-os-update-cli" : "tessaly-os-update");
        RunningProgram::Options options = SeparateStreams();
        options.terminalProgram = terminalProgram;
        // One command line has a value that is not accepted, a wait of 0, the other an unknown
        // option. The pair also covers --cli and --list, since --list otherwise prints one
        // document rather than events.
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--cli", "--json", "--wait", "0"},
                                                          std::vector<std::string>{"--list", "--json", "--bogus"}}) {
            SCOPED_TRACE(arguments.back());
            RunningProgram refused(arguments, options);
            EXPECT_EQ(2, refused.WaitForExit(kRunTimeoutMs));
            const std::vector<nlohmann::json> events = JsonLines(refused.Output());
            // A refusal comes before any session, so the stream is just its start and its result.
            // The size is asserted because both events are read by index.
            ASSERT_EQ(2u, events.size()) << refused.Output();
            EXPECT_EQ("start", events[0]["event"]);
            EXPECT_EQ("usage-error", events[1]["outcome"]);
            EXPECT_EQ(2, events[1]["exitCode"]);
            // The reason is on standard error as well, in the same words, unlike the errors of a
            // session with --json, which leave standard error empty.
            EXPECT_TRUE(Contains(refused.Errors(), events[1]["reason"].get<std::string>())) << "also for a person";
        }

        RunningProgram version({"--version", "--json"}, options);
        EXPECT_EQ(0, version.WaitForExit(kRunTimeoutMs));
        // The version is a single JSON document and not a line of events, so the whole output is
        // parsed at once.
        const nlohmann::json document = nlohmann::json::parse(version.Output());
        EXPECT_EQ(PROJECT_VERSION, document["version"]);
        EXPECT_EQ(245, document["build"]);
        EXPECT_EQ((nlohmann::json{{"version", 108}, {"build", 362}}), document["image"]);
    }
}

// Instruments that answer and those that do not are kept in two arrays of the same document. The
// exit code stays 0 in all three runs, so a script has to look at the errors array and not at the
// exit code to learn of an instrument that could not be used.
TEST(TerminalRun, ListAsJsonIsOneDocument)
{
    RunningProgram program({"--list", "--json", "--simulate=instruments=2"});
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs));
    const nlohmann::json list = nlohmann::json::parse(program.Output());
    ASSERT_EQ(2u, list["instruments"].size()) << program.Output();
    EXPECT_EQ("TSY-0245-0001", list["instruments"][0]["serialNumber"]);
    EXPECT_EQ("TSY-0245-0002", list["instruments"][1]["serialNumber"]);
    EXPECT_EQ("OS", list["instruments"][0]["runningProgram"]["name"]);
    EXPECT_EQ(56, list["instruments"][0]["productId"]);
    EXPECT_TRUE(list["errors"].empty());

    RunningProgram busy({"--list", "--json", "--simulate=busy"});
    EXPECT_EQ(0, busy.WaitForExit(kRunTimeoutMs));
    const nlohmann::json refused = nlohmann::json::parse(busy.Output());
    EXPECT_TRUE(refused["instruments"].empty());
    EXPECT_EQ("Device already opened by another application", refused["errors"][0]["text"]);

    // The suffix @2 limits the fault to the second instrument. The first is still listed in full,
    // so one silent instrument does not spoil the list for the others.
    RunningProgram silent({"--list", "--json", "--simulate=instruments=2,identify-fail@2"});
    EXPECT_EQ(0, silent.WaitForExit(kRunTimeoutMs));
    const nlohmann::json unidentified = nlohmann::json::parse(silent.Output());
    ASSERT_EQ(1u, unidentified["instruments"].size()) << silent.Output();
    EXPECT_EQ("TSY-0245-0001", unidentified["instruments"][0]["serialNumber"]);
    ASSERT_EQ(1u, unidentified["errors"].size()) << silent.Output();
    const nlohmann::json& error = unidentified["errors"][0];
    // An instrument that did not identify itself has no serial number to give, so its path on the
    // bus is what tells it apart.
    EXPECT_EQ("sim-usb:1-2:2:1.0", error["path"]);
    EXPECT_EQ(true, error["notIdentified"]);
    EXPECT_EQ("The Tessaly connected did not identify itself.", error["text"]);
    EXPECT_EQ(0u, error["nextStep"].get<std::string>().find("Please unplug it and plug it in again.")) << error;
}

// What support needs to see: program and image, the instrument, each state,
// each text and error, the result.
TEST(TerminalRun, TheLogOfAFailedUpdateTellsTheWholeStory)
{
    RunningProgram program({"--cli", "--simulate=reboot-ms=100,erase-nak=3"});
    EXPECT_EQ(1, program.WaitForExit(kRunTimeoutMs));
    const std::string log = TheLog(program);
    // A log line is the time with its offset from UTC, two spaces, the process number, padding,
    // the kind of entry and its text.
    const std::string stamp =
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d  )" + std::to_string(program.Pid()) + " +";
    // Each pattern is tied to a newline or the beginning on its left and a newline on its right,
    // so it must describe a whole line. The order of the lines is not checked. The command line
    // entry shows that RunningProgram adds a --root of its own to the arguments given here.
    for (const std::string line :
         {"start      Tessaly OS Update", "start      build [0-9]+", "start      OS image: v1.08, build 362",
          "start      command line: .*tessaly-os-update --cli --simulate=reboot-ms=100,erase-nak=3 --root .*",
          "connect    Tessaly, serial number TSY-0245-0001, product ID 56, running OS v1.07, build 340, hardware "
          "revision 3, buffer size 49152 bytes, at sim-usb:.*",
          "state      Idle \\(0\\) -> AwaitOSVersion \\(7\\)",
          "text       Connected, but unable to get TP version and build\\.",
          "state      AwaitProtocols \\(12\\) -> StartingTransfer \\(13\\)",
          "text       Freeing space for update\\.\\.\\.", "error      Erase sector 3 failed",
          "outcome    failed \\(refused\\): ERROR: The Tessaly refused to erase sector 3 of its flash \\(result "
          "code 1\\)\\.",
          "outcome    result code 1 in the instrument's CAckErase", "next       Your Tessaly has no OS now\\..*",
          "result     The update failed\\. The log of this session: .* \\(exit code 1\\)"})
        EXPECT_TRUE(std::regex_search(log, std::regex("(^|\n)" + stamp + line + "\n"))) << line << "\n" << log;
    // The loop above accepts any number as the build; this compares it with the one compiled into
    // the program.
    EXPECT_TRUE(Contains(log, "start      build " + std::to_string(ProgramVersion::kBuild) + "\n")) << log;
    // After the reboot the same instrument reports the update program instead of the OS. Without
    // this second entry the log would not show that it came back.
    EXPECT_TRUE(std::regex_search(log, std::regex("connect    Tessaly, .*running Update v1.04, hardware revision 3")))
        << "the instrument again after its reboot\n"
        << log;
    EXPECT_FALSE(Contains(log, "error      port error")) << "leaving the bus to reboot is no error\n" << log;
}

// A log that cannot be written costs a warning and not the update: all cases still end with 0 and
// the success line. The warning names both the place and the cause.
TEST(TerminalRun, TheLogGoesWhereAskedAndItsFailureStopsNoUpdate)
{
    // Root may write into a directory without write permission, so the cases would not fail as
    // they should. setpriv removes that right from the program; where it is not installed, the
    // test cannot be made to work as root.
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv to drop the rights";
    TestSupport::TempDirectory place;
    fs::create_directories(place.Path() / "read-only");
    // Mode 0500 lets the owner list and enter the directory but not create anything in it.
    chmod((place.Path() / "read-only").c_str(), 0500);
    // Opened to write, a FIFO without a reader would wait for one for ever.
    const std::string fifo = (place.Path() / "update.fifo").string();
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // An empty stateHome leaves the fixture's own state directory in use; the cases with a --log
    // option rely on that.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string stateHome;
        std::string warning;
        const char* why;
    };
    const Case cases[] = {
        {"read-only state directory",
         {},
         (place.Path() / "read-only").string(),
         "Warning: cannot create the session log directory ",
         "Permission denied"},
        {"unwritable --log",
         {"--log", (place.Path() / "read-only" / "update.log").string()},
         "",
         "Warning: cannot write the session log ",
         "Permission denied"},
        {"a FIFO as --log", {"--log", fifo}, "", "Warning: cannot write the session log " + fifo, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningProgram::Options options = SeparateStreams();
        // Root ignores a directory's permissions unless it gives that right up.
        if (::geteuid() == 0)
            options.launcher = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"};
        if (!c.stateHome.empty())
            options.environment = {{"XDG_STATE_HOME", c.stateHome}};
        std::vector<std::string> arguments = {"--cli", kQuick};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        RunningProgram program(arguments, options);
        EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs)) << program.Errors();
        EXPECT_EQ(kSuccess, LastLine(program.Output()));
        EXPECT_TRUE(Contains(program.Errors(), c.warning)) << program.Errors();
        EXPECT_TRUE(Contains(program.Errors(), std::string(c.why) + "; the update goes on without it."))
            << program.Errors();
        // Nothing may be left behind where the log was refused, not even an empty file or
        // directory.
        EXPECT_TRUE(fs::is_empty(place.Path() / "read-only"));
        EXPECT_TRUE(SessionLogs(program.StateHome() / "tessaly-os-update").empty()) << "no log elsewhere instead";
    }

    // The counterpart to the refused places: a writable --log receives the failure, the result
    // line names exactly that path, and the state directory gets no log beside it.
    const fs::path chosen = place.Path() / "update.log";
    RunningProgram program({"--cli", "--simulate=reboot-ms=100,erase-nak=3", "--log", chosen.string()});
    EXPECT_EQ(1, program.WaitForExit(kRunTimeoutMs));
    EXPECT_EQ("The update failed. The log of this session: " + chosen.string(), LastLine(program.Output()));
    EXPECT_TRUE(Contains(ReadFile(chosen), "error      Erase sector 3 failed"));
    EXPECT_TRUE(SessionLogs(program.StateHome() / "tessaly-os-update").empty()) << "nothing in the default place";
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    // The search goes on one character after each hit, so overlapping hits count as well: "aa"
    // occurs twice in "aaa".
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A disk that fills during the session: one warning, and the failure line
// names the log as incomplete, also when it fills with the outcome's own
// lines. A limit on the size of files (prlimit) stops the log's file as a
// full disk would, for any user; as root, a tiny file system in a mount
// namespace of the program's own fills for real.
// A file name is bytes: a --log name that is no UTF-8 is written under its
// own name, and the failure line and the log's own command line name it with
// those bytes escaped, never as an empty path.
TEST(TerminalRun, ALogNamedInBytesThatAreNoUtf8IsNamedEscaped)
{
    TestSupport::TempDirectory place;
    // The byte 0xff occurs in no valid UTF-8 text. On disk the name keeps this single byte.
    const std::string name = (place.Path() / "log-\xff.txt").string();
    RunningProgram program({"--cli", "--quiet", "--log", name, "--simulate=reboot-ms=0,erase-nak=1"});
    EXPECT_EQ(1, program.WaitForExit(kRunTimeoutMs));
    // The doubled backslash makes this four visible characters, a backslash followed by xff, which
    // is how the result line and the log have to show the byte.
    const std::string shown = (place.Path() / "log-\\xff.txt").string();
    EXPECT_TRUE(Contains(program.Output(), "The update failed. The log of this session: " + shown)) << program.Output();
    EXPECT_FALSE(Contains(program.Output(), "converted to Unicode")) << program.Output();
    // Opened by the raw name and not by the shown one; a file created under the escaped name would
    // not be found here.
    std::ifstream log(name);
    ASSERT_TRUE(log.is_open()) << "written under the name given";
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(Contains(text, "--log " + shown)) << text;
}

TEST(TerminalRun, ALogThatFillsUpIsWarnedOfOnceAndNamedIncomplete)
{
    // Already in update mode: no reboot, whose port errors come or not as
    // the timing goes, so that every run logs the same up to its outcome.
    const std::vector<std::string> failing = {"--cli", "--simulate=half-written,erase-nak=3"};
    // A first run without a limit measures how long the log is when the outcome's lines begin. The
    // limited run after it uses the same arguments so that its log reaches that point at about the
    // same size.
    RunningProgram whole(failing);
    ASSERT_EQ(1, whole.WaitForExit(kRunTimeoutMs));
    const std::string wholeLog = TheLog(whole);
    // Finds the first outcome entry and goes back to the newline before it; one more is the offset
    // at which that line starts, and so the number of bytes in front of it.
    const size_t outcome = wholeLog.rfind('\n', wholeLog.find("  outcome    ")) + 1;
    // The fixed limit of 2000 bytes must fall before the outcome's lines, or the first case would
    // not test a log that fills during the update.
    ASSERT_GT(outcome, 2000u) << wholeLog;

    struct Case {
        const char* name;
        std::vector<std::string> launcher;
        // Empty: the state directory, read back afterwards.
        std::string logFile;
        const char* why;
        // The log ends before the erase failure, or just before the outcome.
        bool cutBeforeTheFailure;
    };
    // The second limit lies 40 bytes into the first outcome line. Its time takes 29 characters and
    // two spaces follow, so little more than the process number still fits: the erase failure
    // before it is logged whole, and the outcome cannot be.
    std::vector<Case> cases = {
        {"during the update", {"/usr/bin/prlimit", "--fsize=2000"}, "", "File too large", true},
        {"with the outcome's lines",
         {"/usr/bin/prlimit", "--fsize=" + std::to_string(outcome + 40)},
         "",
         "File too large",
         false},
    };
    const TestSupport::TempDirectory place;
    // Mounting needs root, and the mount is visible only in the program's own namespace. In the
    // shell command $0 is the directory and "$@" the program with its arguments. 180 lines of 16
    // bytes take 2880 of the 4096 bytes, which leaves 1216 for this session.
    if (::geteuid() == 0)
        cases.push_back({"a full file system",
                         {"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
                          // One page, most of it taken by earlier sessions' lines.
                          "mount -t tmpfs -o size=4k tessaly-test \"$0\" && "
                          "yes earlier session | head -n 180 >\"$0/update.log\" && exec \"$@\"",
                          place.Path().string()},
                         (place.Path() / "update.log").string(),
                         "No space left on device",
                         true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningProgram::Options options = SeparateStreams();
        options.launcher = c.launcher;
        std::vector<std::string> arguments = failing;
        // The cases with a size limit use the default log, which the test can read back; the case
        // with its own file system has to point the program at the file inside the mount.
        if (!c.logFile.empty())
            arguments.insert(arguments.end(), {"--log", c.logFile});
        RunningProgram program(arguments, options);
        EXPECT_EQ(1, program.WaitForExit(kRunTimeoutMs)) << program.Errors();
        std::string path = c.logFile;
        if (path.empty()) {
            const std::vector<fs::path> logs = SessionLogs(program.StateHome() / "tessaly-os-update");
            ASSERT_EQ(1u, logs.size());
            path = logs[0].string();
        }
        // Counted by the common beginning of the warning, so that a second one with another cause
        // would be noticed too.
        EXPECT_EQ(1u, Occurrences(program.Errors(), "Warning: cannot write the session log ")) << program.Errors();
        const std::string warning =
            "Warning: cannot write the session log " + path + ": " + c.why + "; the update goes on without it.\n";
        const size_t warned = program.Errors().find(warning);
        ASSERT_NE(std::string::npos, warned) << warning << program.Errors();
        // The warning's place among the errors tells when the log filled up: before the erase
        // failure if the limit was reached during the update, after it if only the outcome no
        // longer fitted.
        EXPECT_EQ(c.cutBeforeTheFailure, warned < program.Errors().find("Erase sector 3 failed")) << program.Errors();
        EXPECT_EQ("The update failed. The log of this session (incomplete: " + std::string(c.why) + "): " + path,
                  LastLine(program.Errors()));
        // A log inside the mount cannot be read from here, because the mount exists only for the
        // program; for that case the warning and the failure line are the evidence.
        if (c.logFile.empty()) {
            const std::string log = ReadFile(path);
            // An entry that did not fit must not remain as a fragment. In the second case this
            // means that the 40 bytes which still fitted are not left in the file.
            EXPECT_EQ('\n', log.back()) << "the log ends on a whole line\n" << log;
            EXPECT_EQ(c.cutBeforeTheFailure, !Contains(log, "error      Erase sector 3 failed\n")) << log;
            EXPECT_FALSE(Contains(log, "  outcome    ")) << log;
        }
    }
}

// Two sessions given the same --log append to it side by side: every line
// says which process wrote it, and each session's lines are whole.
TEST(TerminalRun, SessionsSharingALogNameTheirProcessInEachLine)
{
    const TestSupport::TempDirectory place;
    const std::string shared = (place.Path() / "update.log").string();
    // Both are started before either is waited for, so that their writes can overlap in the shared
    // file.
    RunningProgram first({"--cli", kQuick, "--log", shared});
    RunningProgram second({"--cli", kQuick, "--log", shared});
    EXPECT_EQ(0, first.WaitForExit(kRunTimeoutMs)) << first.Output();
    EXPECT_EQ(0, second.WaitForExit(kRunTimeoutMs)) << second.Output();

    // The groups are the time, the process number, the kind of entry and its text. The match
    // covers the whole line, so two entries mixed into one line, or one torn apart, fail the
    // assertion in the loop.
    const std::regex line(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)  (\d+) +([a-z]+) +(.*))");
    std::map<std::string, std::vector<std::string>> bySession;
    std::istringstream log(ReadFile(shared));
    for (std::string text; std::getline(log, text);) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(text, parts, line)) << text;
        // Kind and text are joined with one space, which removes the padding between them and lets
        // the entries be compared as plain strings below.
        bySession[parts[2]].push_back(parts[3].str() + " " + parts[4].str());
    }
    // The map is ordered by the process number as text, which need not be the order of starting,
    // so sets are compared. Its first and last keys are the two sessions, and the size check that
    // follows rules out a third.
    ASSERT_EQ((std::set<std::string>{std::to_string(first.Pid()), std::to_string(second.Pid())}),
              (std::set<std::string>{bySession.begin()->first, bySession.rbegin()->first}));
    ASSERT_EQ(2u, bySession.size());
    for (const auto& [process, entries] : bySession) {
        SCOPED_TRACE(process);
        // Lines keep their order within a session, so the first one collected for a process must
        // be its opening line, however the two sessions are interleaved in the file.
        EXPECT_EQ("start tessaly-os-update " PROJECT_VERSION, entries.front());
        EXPECT_TRUE(std::find(entries.begin(), entries.end(), "start front end: terminal, process " + process) !=
                    entries.end());
        EXPECT_TRUE(std::find(entries.begin(), entries.end(), "result Update completed successfully. (exit code 0)") !=
                    entries.end());
    }
}

// Not knowing when the system sleeps is a warning like any other: a JSON
// event with --json, a line in the log, nothing on standard error.
TEST(TerminalRun, NoSystemBusIsAWarningOfTheFrontEnd)
{
    RunningProgram::Options options = SeparateStreams();
    // Points the D-Bus system bus at a socket that does not exist, so connecting fails on a
    // machine that has a bus as well.
    options.environment = {{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tessaly-test-bus"}};
    RunningProgram program({"--cli", "--json", "--wait", "1"}, options);
    // No instrument is simulated, so the run ends with 1 once its wait of one second is over. The
    // exit code comes from that and not from the warning.
    EXPECT_EQ(1, program.WaitForExit(kRunTimeoutMs));
    EXPECT_EQ("", program.Errors());
    const std::vector<nlohmann::json> events = JsonLines(program.Output());
    const auto warning = std::find_if(events.begin(), events.end(), [](const nlohmann::json& e) {
        return e["event"] == "text" &&
               e["text"].get<std::string>().rfind("Warning: cannot learn when the system sleeps (", 0) == 0;
    });
    ASSERT_NE(events.end(), warning) << program.Output();
    EXPECT_EQ("warning", (*warning)["kind"]);
    EXPECT_TRUE(Contains(TheLog(program), "warning    Warning: cannot learn when the system sleeps ("));
}

// Started with standard output closed, the program must not take the log
// for its output.
TEST(TerminalRun, AClosedStandardOutputLeavesTheLogToItself)
{
    RunningProgram::Options options = SeparateStreams();
    // The shell closes descriptor 1 and then becomes the program. A file opened next gets the
    // lowest free descriptor, so without care the log could become descriptor 1 and receive
    // everything meant for standard output.
    options.launcher = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >&-"};
    RunningProgram program({"--cli", kQuick}, options);
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs)) << program.Errors();
    std::istringstream log(TheLog(program));
    // The program's own output lines carry no date at normal verbosity, so a line without one
    // would be output that ended up in the log.
    for (std::string line; std::getline(log, line);)
        EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\d{4}-\d\d-\d\dT)"))) << line;
}

// A driver the instrument could be opened without is no concern of the
// terminal: over ssh or in cron mail a hint about it would only be noise.
TEST(TerminalRun, TheDriverIsNamedOnlyWhenTheInstrumentsAccessDependsOnIt)
{
    using TestSupport::InstalledDriver;
    // No driver and an older one are the two states in which a hint might be expected. The update
    // succeeds in both, so neither the driver nor its installer may be mentioned.
    for (const InstalledDriver installed : {InstalledDriver::None, InstalledDriver::Older}) {
        TestSupport::DriverStoreFixture store(installed, KORVEL_PACKAGED_INF);
        RunningProgram program({"--cli", kQuick, "--root", store.RootPath().string()});
        EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs)) << program.Output();
        EXPECT_FALSE(Contains(program.Output(), "Korvel USB Driver")) << program.Output();
        EXPECT_FALSE(Contains(program.Output(), "driver-installer")) << program.Output();
    }
}

TEST(TerminalRun, UsageErrorsExitWith2NamingTheProblemOnStandardError)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* named;
    };
    // The text looked for is the offending word or option, so the message must name what is wrong
    // and not just reject the line. The last three kinds of problem are an empty value, options
    // that exclude each other and an option given twice.
    const Case cases[] = {
        {{"--cli", "--bogus"}, "bogus"},
        {{"--cli", "--simulate=erase-nak=3,nonsense"}, "nonsense"},
        {{"--cli", "--wait", "never"}, "wait"},
        {{"--cli", "--quiet", "--verbose"}, "--quiet and --verbose exclude each other"},
        {{"--cli", "--root="}, "root"},
        {{"--cli", "--list", "--simulate"}, "--cli and --list exclude each other"},
        {{"--cli", "--serial", "a", "--serial", "b"}, "--serial given more than once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        RunningProgram program(c.arguments, SeparateStreams());
        EXPECT_EQ(2, program.WaitForExit(kRunTimeoutMs));
        // Standard output stays empty, so a script that reads it never takes an error message for
        // a result.
        EXPECT_EQ("", program.Output());
        EXPECT_TRUE(Contains(program.Errors(), c.named)) << program.Errors();
    }
    // On someone else's behalf a root of the caller's would name the
    // installer that runs as root.
    for (const char* caller : {"PKEXEC_UID", "SUDO_UID"}) {
        SCOPED_TRACE(caller);
        RunningProgram::Options options = SeparateStreams();
        // These variables are set by pkexec and sudo for the program they start. No --root is
        // written in the arguments here because RunningProgram adds its own, and that is the one
        // to be refused.
        options.environment = {{caller, "1000"}};
        RunningProgram program({"--cli", "--simulate"}, options);
        EXPECT_EQ(2, program.WaitForExit(kRunTimeoutMs));
        EXPECT_EQ("", program.Output());
        EXPECT_TRUE(Contains(program.Errors(), "--root is refused")) << program.Errors();
    }
}

TEST(TerminalRun, HelpAndVersionInBothSpellingsGoToStandardOutput)
{
    const std::string version = "tessaly-os-update " PROJECT_VERSION "\nTessaly OS Update\nbuild " +
                                std::to_string(ProgramVersion::kBuild) + "\nOS image: v1.08, build 362\n";
    struct Case {
        const char* option;
        const char* begins;
    };
    const Case cases[] = {{"-h", "Usage: tessaly-os-update "},
                          {"--help", "Usage: tessaly-os-update "},
                          {"-V", "tessaly-os-update " PROJECT_VERSION "\n"},
                          {"--version", "tessaly-os-update " PROJECT_VERSION "\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        RunningProgram program({c.option}, SeparateStreams());
        EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs));
        EXPECT_EQ(0u, program.Output().find(c.begins)) << program.Output();
        EXPECT_EQ("", program.Errors());
        // The second character tells -V from the others, since that of a long option is a dash.
        // For the two version options the whole output is compared; for help its beginning is
        // enough.
        if (c.option[1] == 'V' || std::string(c.option) == "--version") {
            EXPECT_EQ(version, program.Output());
        }
        // Not even the directory for the logs may be created, because printing help or the version
        // starts no session.
        EXPECT_FALSE(fs::exists(program.StateHome() / "tessaly-os-update")) << "no session, no log";
    }
}

// No --simulate, so the program finds nothing and waits. As nothing is being written yet, the
// first Ctrl-C ends it, without the warning it gives during an update; 130 is 128 plus the 2 of
// SIGINT.
TEST(TerminalRun, CtrlCWhileWaitingForAnInstrumentQuitsAtOnce)
{
    RunningProgram program({"--cli"});
    ASSERT_TRUE(program.WaitForText("Please connect your Tessaly to the USB port.", kRunTimeoutMs));
    program.Signal(SIGINT);
    EXPECT_EQ(130, program.WaitForExit(kRunTimeoutMs)) << program.Output();
    EXPECT_EQ("Interrupted.", LastLine(program.Output()));
}

}  // namespace

// The output for a person is compared character by character, with instruments on standard output
// and unusable ones on standard error. An instrument that cannot be used does not change the exit
// code: all cases end with 0.
TEST(TerminalRun, ListPrintsTheSimulatedInstrumentOrWhyItCannotBeUsed)
{
    struct Case {
        const char* simulation;
        const char* printed;
        const char* errors;
    };
    // In the last case the number after @ counts from 1 while slots count from 0: busy@2 takes out
    // slot 1, and the version given with @3 shows up in slot 2. The remaining slots keep their
    // numbers, so the list goes from 0 to 2.
    const Case cases[] = {
        {"--simulate",
         "slot 0: sim-usb:1-1:1:1.0\n"
         "  description        Tessaly\n"
         "  serial number      TSY-0245-0001\n"
         "  product ID         56\n"
         "  running program    OS v1.07, build 340\n"
         "  hardware revision  3\n"
         "  buffer size        49152 bytes\n",
         ""},
        {"--simulate=busy", "", "sim-usb:1-1:1:1.0: Device already opened by another application\n"},
        {"--simulate=identify-fail", "",
         "sim-usb:1-1:1:1.0: The Tessaly connected did not identify itself.\n"
         "Please unplug it and plug it in again. Should it still not identify itself, switch it off and on again, or "
         "connect it to another USB port.\n"},
        {"--simulate=instruments=3,os-version=109.400@3,busy@2",
         "slot 0: sim-usb:1-1:1:1.0\n"
         "  description        Tessaly\n"
         "  serial number      TSY-0245-0001\n"
         "  product ID         56\n"
         "  running program    OS v1.07, build 340\n"
         "  hardware revision  3\n"
         "  buffer size        49152 bytes\n"
         "slot 2: sim-usb:1-3:3:1.0\n"
         "  description        Tessaly\n"
         "  serial number      TSY-0245-0003\n"
         "  product ID         56\n"
         "  running program    OS v1.09, build 400\n"
         "  hardware revision  3\n"
         "  buffer size        49152 bytes\n",
         "sim-usb:1-2:2:1.0: Device already opened by another application\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simulation);
        RunningProgram program({"--list", c.simulation}, SeparateStreams());
        EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs));
        EXPECT_EQ(c.printed, program.Output());
        EXPECT_EQ(c.errors, program.Errors()) << "an instrument that cannot be opened is an error";
    }
}
