/*
 * Runs the update engine against a simulated instrument on a loopback port and checks what it
 * tells its observer, where its state ends and what lands in the flash. A test starts the fixture
 * with a settings string that makes the instrument refuse, drop, corrupt or delay something,
 * usually starts an update, and runs the event loop until an expected line is logged. Connecting
 * runs a chain of version queries; an update then reboots into update mode, erases, sends the
 * image, reboots into the OS and compares versions. Settings such as drop and crc count messages
 * from the connect, so one more or one fewer message in the engine shifts those tests.
 */
#include "EngineFixture.h"

#include "osimage/SectionChecksum.h"
#include "platform/resources/Resource.h"
#include "protocol/ctrl/CtrlMessages.h"
#include "protocol/it/AckBase.h"
#include "protocol/ui/UIMessages.h"
#include "tests/support/MessageCodec.h"
#include "tests/support/ThreadRuleDeath.h"

#include <cerrno>

namespace {

// Carries the "message: " prefix because it is compared with whole lines of the recorder's log,
// where the prefix names the kind of call.
constexpr const char* kSuccess = "message: Update completed successfully.";

// Start returns only when the chain is through, so the whole log can be compared at once. The TP
// version cannot be read here, which is reported as "n/a" and does not keep the button from being
// enabled.
TEST_F(EngineTest, ConnectRunsTheVersionChainThenEnablesTheButton)
{
    Start();
    EXPECT_EQ(std::vector<std::string>({
                  "image: v1.08",
                  "status: Connected, but unable to get TP version and build.",
                  "summary: Tessaly OS (HW 3):  Boot v1.01 b12,  Update v1.04 b77,  OS v1.07 b340,  TP n/a",
                  "enable: 1",
                  "status: Your current OS is v1.07, build 340.",
              }),
              progress.log);
}

TEST_F(EngineTest, AFullUpdateWritesTheImageAndVerifiesTheNewVersion)
{
    // The same outcome is demanded with and without the instrument's display, so the display must
    // not change the result of an update.
    for (const char* settings : {"", "no-ui"}) {
        SCOPED_TRACE(settings);
        progress = RecordedProgress();
        Start(settings);
        // The counters are read after Start and compared as differences, so only what the update
        // itself adds is judged.
        const int finishedBefore = progress.Verified();
        const int failedBefore = progress.Failed();
        ASSERT_TRUE(StartUpdate());
        ASSERT_TRUE(WaitFor(kSuccess)) << progress.Last();
        EXPECT_EQ(CUpdateEngine::Idle, engine->GetState());
        EXPECT_EQ(image, FlashStart(image.size()));
        EXPECT_EQ(108u, instrument->RunningVersion().version);
        EXPECT_EQ(362u, instrument->RunningVersion().build);
        // One reboot leads into update mode and one back into the OS.
        EXPECT_EQ(2u, instrument->RebootCount());
        EXPECT_EQ(finishedBefore + 1, progress.Verified());
        EXPECT_EQ(failedBefore, progress.Failed());
        ASSERT_EQ(1u, progress.ends.size());
        EXPECT_EQ(108u, progress.ends[0].versionAfter);
        EXPECT_EQ(362u, progress.ends[0].buildAfter);
        EXPECT_FALSE(progress.ends[0].osIncomplete);
        EXPECT_EQ(TextKind::Verdict, progress.KindOf(kSuccess));
        // The four erase steps report 0, 7, 15 and 22, which is 30 * i / 4 rounded down. 50 marks
        // the end of the erasing, and sending begins again at 30, so the values do not rise
        // throughout.
        EXPECT_EQ(std::vector<int>({0, 7, 15, 22, 50, 30, 47, 64, 81, 98, 100}), progress.progress);
        // Takes the engine and instrument down so that the next round can call Start again. The
        // framework calls TearDown once more after the test body, so it has to bear being called
        // twice.
        TearDown();
    }
}

// Logs and verbose front ends follow the engine through its observer: each
// change once, in order, from the state it left.
TEST_F(EngineTest, TheObserverHearsEveryChangeOfStateInOrder)
{
    Start();
    // Drops the changes made while connecting, so the list below begins with the update's first
    // step out of Idle.
    progress.changes.clear();
    EXPECT_EQ(std::make_pair(107u, 340u), engine->GetModeVersion(Kappel::Protocol::Ctrl::ModeOS));
    EXPECT_EQ(std::make_pair(CUpdateEngine::kUnknown, CUpdateEngine::kUnknown),
              engine->GetModeVersion(Kappel::Protocol::Ctrl::ModeTP));
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(kSuccess));
    using E = CUpdateEngine;
    // Each pair starts with the state the pair before it ended in, so a skipped or doubled change
    // breaks the comparison. AwaitVersion appears twice, before and after the reboot into update
    // mode, while the last reconnect leads straight back to Idle.
    const std::vector<std::pair<int, int>> expected = {
        {E::Idle, E::AwaitVersion},
        {E::AwaitVersion, E::RebootingToUpdate},
        {E::RebootingToUpdate, E::AwaitUpdateModeReconnect},
        {E::AwaitUpdateModeReconnect, E::AwaitVersion},
        {E::AwaitVersion, E::AwaitProtocols},
        {E::AwaitProtocols, E::StartingTransfer},
        {E::StartingTransfer, E::Transferring},
        {E::Transferring, E::RebootingToOS},
        {E::RebootingToOS, E::AwaitFinalReconnect},
        {E::AwaitFinalReconnect, E::Idle},
    };
    EXPECT_EQ(expected, progress.changes);
}

TEST_F(EngineTest, TheUpdateSaysWhatItDoesInOrder)
{
    Start();
    progress.log.clear();
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(kSuccess));
    const std::vector<std::string> expected = {
        "summary: ",
        "message: Rebooting to update mode...",
        "message: Freeing space for update...",
        "message: Sending update...",
        "message: Restarting...",
        "summary: ",
        "message: Waiting for reboot to complete...",
        kSuccess,
    };
    std::vector<std::string> messages;
    for (const std::string& line : progress.log) {
        // Keeps the messages and the emptied summary. A summary that shows versions is longer than
        // this string, and so it falls out together with the status, enable and other lines.
        if (line.rfind("message: ", 0) == 0 || line == "summary: ")
            messages.push_back(line);
    }
    EXPECT_EQ(expected, messages);
}

TEST_F(EngineTest, TheInstrumentsDisplayShowsTextsOnlyWhenARecordTakesText)
{
    // A record is written as three values with dots between them. The second value 2 is above 1,
    // so every progress request carries 1 as its second number; in the second half 1.1.0 gives 0
    // and takes no text.
    Start("ui-records=0.2.0");
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(kSuccess));
    EXPECT_EQ(std::vector<std::string>({"Erasing...", "Receiving..."}), instrument->Display().texts);
    // The same steps as the front end gets, but without the 50 at the end of the erasing, which
    // the instrument is not sent. That leaves ten requests, hence the ten second values.
    EXPECT_EQ(std::vector<uint32_t>({0, 7, 15, 22, 30, 47, 64, 81, 98, 100}), instrument->Display().progress);
    EXPECT_EQ(std::vector<uint32_t>(10, 1), instrument->Display().progressSecond)
        << "the first record's second value is above 1";
    EXPECT_EQ(1, instrument->Display().begins);
    EXPECT_EQ(1, instrument->Display().ends);
    TearDown();

    Start("ui-records=1.1.0");
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(kSuccess));
    EXPECT_TRUE(instrument->Display().texts.empty());
    EXPECT_EQ(std::vector<uint32_t>(10, 0), instrument->Display().progressSecond);
}

TEST_F(EngineTest, WithoutTheDisplayProtocolInVersionOneNothingGoesToTheDisplay)
{
    // A display protocol of version 2 is treated like a missing one: no begin and no progress are
    // sent, and the update still succeeds.
    for (const char* settings : {"no-ui", "ui-version=2"}) {
        SCOPED_TRACE(settings);
        Start(settings);
        ASSERT_TRUE(StartUpdate());
        ASSERT_TRUE(WaitFor(kSuccess));
        EXPECT_EQ(0, instrument->Display().begins);
        EXPECT_TRUE(instrument->Display().progress.empty());
        TearDown();
    }
}

TEST_F(EngineTest, AnInstrumentAlreadyInUpdateModeIsNotRebootedTwice)
{
    // The second argument has the instrument connected by Start itself, the third is the mode it
    // is in from the beginning.
    Start("", true, Sim::ModeUpdate);
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(kSuccess));
    EXPECT_EQ(1u, instrument->RebootCount()) << "only the reboot into the OS";
    EXPECT_FALSE(progress.Saw("message: Rebooting to update mode..."));
}

// One way for an update to fail. The settings cause it, the text is the whole log line including
// its prefix, and the other fields describe the engine afterwards.
struct FailureCase {
    const char* name;
    const char* settings;
    const char* text;
    // Goes together with clientFailed: in the table below, failures of the transfer client leave
    // the engine in Transferring with the flag set, and the others leave it Stopped with the flag
    // clear.
    int engineState;
    bool clientFailed;
    FailureCause cause;
    // True for the rows where the instrument refuses an erase or a part of the transfer. It stays
    // false where the update ends before the first erase, and also for the wrong version, which is
    // found only after the image has been written.
    bool osIncomplete;
};

class EngineFailure : public EngineTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(EngineFailure, IsReportedAndNeverCalledSuccess)
{
    const FailureCase& c = GetParam();
    Start(c.settings);
    const int finishedBefore = progress.Verified();
    const int failedBefore = progress.Failed();
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(c.text)) << "last: " << progress.Last();
    ASSERT_TRUE(WaitForState(c.engineState)) << "state " << engine->GetState();
    EXPECT_EQ(c.clientFailed, engine->HasTransferFailed());
    // Gives a late second report or a late success time to arrive before the counts are taken.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(progress.Saw(kSuccess));
    EXPECT_EQ(finishedBefore, progress.Verified());
    EXPECT_EQ(failedBefore + 1, progress.Failed()) << "the end is told once";
    EXPECT_EQ(TextKind::Error, progress.KindOf(c.text));
    ASSERT_FALSE(progress.ends.empty());
    EXPECT_EQ(c.cause, progress.ends.back().cause);
    EXPECT_EQ(c.osIncomplete, progress.ends.back().osIncomplete);

    // Unplugged, as the next step asks, the instrument is no news: nothing
    // is said after the end, and plugged in again it is asked anew.
    instrument->Unplug();
    // Unplugging takes effect through the event loop, so the port has to be seen closed before the
    // silence after the end means anything.
    ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return !port->IsOpen(); }, kWaitLimit));
    EXPECT_EQ("", progress.TextsAfterTheEnd());
    // Cleared by hand so that the wait below can only be satisfied by a new enable from the new
    // connect, not by the one left from Start.
    progress.enabled = false;
    instrument->PlugIn();
    EXPECT_TRUE(WaitForIdleAndEnabled());
}

// Each row becomes its own test, named by the lambda, so names must be unique and consist of
// letters, digits and underscores. crc=6 spoils the version reply after the reboot into update
// mode, before anything is erased. version-after differs from the image by a single build, 363
// instead of 362. The last two rows show that a sector size of 0 is refused whatever the sector
// count, even at the largest 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFailure,
    testing::Values(
        FailureCase{"will_not_enter_update_mode", "stay-in-os",
                    "message: ERROR: Synth is still not in update mode after reboot.", CUpdateEngine::Stopped, false,
                    FailureCause::NotInUpdateMode, false},
        FailureCase{"no_image_transfer", "no-it", "message: ERROR: Instrument does not support IT-protocol.",
                    CUpdateEngine::Stopped, false, FailureCause::NoImageTransfer, false},
        FailureCase{"erase_refused", "erase-nak=3", "status: Erase sector 3 failed", CUpdateEngine::Transferring, true,
                    FailureCause::Refused, true},
        FailureCase{"begin_refused", "xfr-begin-nak", "message: ERROR: Unable to initiate data transfer.",
                    CUpdateEngine::Transferring, true, FailureCause::Refused, true},
        FailureCase{"chunk_refused", "xfr-data-nak=2", "message: ERROR: Sending update failed.",
                    CUpdateEngine::Transferring, true, FailureCause::Refused, true},
        FailureCase{"end_refused", "xfr-end-nak", "message: ERROR: Update was not accepted by the instrument.",
                    CUpdateEngine::Transferring, true, FailureCause::Refused, true},
        FailureCase{"wrong_version_after", "version-after=108.363",
                    "message: ERROR: Update seems to have failed. Tessaly has version 108, build 363",
                    CUpdateEngine::Stopped, false, FailureCause::WrongVersion, false},
        FailureCase{"corrupted_reply", "crc=6", "message: CtrlProtocol::OnError 2 (Message CRC error)",
                    CUpdateEngine::Stopped, false, FailureCause::PortError, false},
        FailureCase{"no_flash", "no-flash",
                    "status: ERROR: Synth reports no flash memory for the update. Please contact Aurin Keyboards.",
                    CUpdateEngine::Transferring, true, FailureCause::Unusable, false},
        FailureCase{"sectors_of_no_size", "sector-size=0",
                    "status: ERROR: Synth reports a flash sector size of 0. Please contact Aurin Keyboards.",
                    CUpdateEngine::Transferring, true, FailureCause::Unusable, false},
        FailureCase{"countless_sectors_of_no_size", "sector-size=0,sector-count=4294967295",
                    "status: ERROR: Synth reports a flash sector size of 0. Please contact Aurin Keyboards.",
                    CUpdateEngine::Transferring, true, FailureCause::Unusable, false}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Replies of an update with the display, counted from the connect: 1-4 the
// version chain, 5 and 6 the versions before and after the reboot, 7 the
// protocols, 8 the memory, 9 the display list, 10 its begin, 11-14 erase,
// 15 begin, 16-20 data, 21 end, 22 the display's end. A transfer that was
// closed but never followed by the reboot into the new OS is no success.
TEST_F(EngineTest, ACorruptedReplyWhileTheDisplayIsHandedBackStopsBeforeTheReboot)
{
    // Reply 22 answers the display's end, which comes after the transfer was closed but before the
    // reboot into the OS.
    Start("crc=22");
    const int failedBefore = progress.Failed();
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor("message: CtrlProtocol::OnError 2 (Message CRC error)")) << progress.Last();
    EXPECT_TRUE(WaitForState(CUpdateEngine::Stopped));
    // Leaves time for a reboot that must not come; the one counted below is the reboot into update
    // mode.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(1u, instrument->RebootCount()) << "no reboot into the new OS";
    EXPECT_FALSE(progress.Saw("message: Restarting..."));
    EXPECT_FALSE(progress.Saw(kSuccess));
    EXPECT_EQ(failedBefore + 1, progress.Failed());
}

// Whether the port tells of a transfer that failed for want of the device
// before or after the disconnect, the update ended for the lost contact. The
// port tells the image-transfer client first, which ends the update; the
// engine hears the same error next and says nothing, and a failed client
// waits for nothing, so no time-out is told after it either, nor anything
// when the instrument then goes.
TEST_F(EngineTest, ATransferFailingForWantOfTheDeviceIsTheLostContactAndNothingFollows)
{
    Start("no-ui,write-kbps=2000");
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor("message: Sending update..."));
    // The error is delivered by a direct call and the end is checked on the next line without
    // running the event loop, so the engine has to report it before NotifyError returns.
    port->NotifyError(Kappel::Port::CPortError{Dromund::Port::kBulkWriteFailed, ENODEV});
    ASSERT_EQ(1u, progress.ends.size());
    EXPECT_EQ(FailureCause::LostContact, progress.ends[0].cause);
    EXPECT_TRUE(progress.ends[0].osIncomplete);
    EXPECT_EQ("", progress.TextsAfterTheEnd());
    // Three times the short time-out, so a reply timer still armed would have fired and left a
    // text after the end.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(3 * kShortTimeoutMs));
    instrument->Unplug();
    ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return !port->IsOpen(); }, kWaitLimit));
    EXPECT_EQ("", progress.TextsAfterTheEnd());
    EXPECT_EQ(1u, progress.ends.size());
}

// The instrument's pause after its last erase is waited on a timer, not in
// a sleep: the thread goes on with other work meanwhile (in one process, the
// other instruments' updates), and an update that fails during the pause
// begins no transfer when it ends.
TEST_F(EngineTest, ThePauseAfterTheLastEraseLeavesTheThreadFree)
{
    constexpr int kPauseMs = 1000;
    Start();
    // Set after Start and before the update, so the pause is long enough for the test to act
    // inside it.
    CITProtocol::SetPauseAfterEraseMsForTests(kPauseMs);
    ASSERT_TRUE(StartUpdate());
    // 50 is reported when the last erase is done and the pause begins. Seeing it while "Sending
    // update..." is still absent shows that the event loop runs during the pause.
    ASSERT_TRUE(TestSupport::RunEventLoopUntil(
        [&] { return std::count(progress.progress.begin(), progress.progress.end(), 50) > 0; }, kWaitLimit));
    EXPECT_FALSE(progress.Saw("message: Sending update..."));
    port->NotifyError(Kappel::Port::CPortError{Dromund::Port::kBulkWriteFailed, ENODEV});
    ASSERT_EQ(1u, progress.ends.size());
    EXPECT_EQ(FailureCause::LostContact, progress.ends[0].cause);
    // Waits 1500 ms against a pause of 1000 ms, so the pause ends within this time and a transfer
    // begun by its timer would show up as a text.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(kPauseMs * 3 / 2));
    EXPECT_EQ("", progress.TextsAfterTheEnd());
    EXPECT_EQ(1u, progress.ends.size());
}

TEST_F(EngineTest, RefusedDisplayRequestsDoNotStopTheUpdate)
{
    // A refused end leaves the display client broken, as its own tests show, yet neither refusal
    // may reach the result of the update.
    for (const char* settings : {"ui-begin-nak", "ui-end-nak"}) {
        SCOPED_TRACE(settings);
        Start(settings);
        ASSERT_TRUE(StartUpdate());
        EXPECT_TRUE(WaitFor(kSuccess)) << progress.Last();
        TearDown();
    }
}

// Requests of an update without the display, counted from the connect:
// 1-4 the version chain, 5 CQryVersion, 6 reboot, 7 CQryVersion, 8
// CQryProtocol, 9 CQryInfo, 10-13 erase, 14 begin, 15-19 data, 20 end.
struct TimeoutCase {
    const char* name;
    const char* settings;
    // True when the dropped request belongs to the version chain, which runs on connecting and
    // before any update can be started.
    bool duringChain;
    int engineState;
    bool clientFailed;
};

class EngineTimeout : public EngineTest, public testing::WithParamInterface<TimeoutCase> {};

TEST_P(EngineTimeout, EndsWithTheTimeoutText)
{
    const TimeoutCase& c = GetParam();
    // Read before Start, because in the chain cases the failure already happens while connecting.
    const int failedBefore = progress.Failed();
    if (c.duringChain) {
        // Start with a connected instrument returns only after the version chain, which never
        // finishes in these cases. The instrument is therefore plugged in by hand and no update is
        // started.
        Start(c.settings, false);
        instrument->PlugIn();
    } else {
        Start(c.settings);
        ASSERT_TRUE(StartUpdate());
    }
    ASSERT_TRUE(WaitFor("message: ERROR: Timeout: No reply from synth")) << progress.Last();
    // Time-outs up to the protocol query stop the engine itself. From request 9 on the transfer
    // client reports them, so the engine stays in Transferring and the client's failed flag is
    // set.
    EXPECT_EQ(c.engineState, engine->GetState());
    EXPECT_EQ(c.clientFailed, engine->HasTransferFailed());
    EXPECT_EQ(failedBefore + 1, progress.Failed());
}

// Requests 5 and 7 are the same query before and after the reboot. The erases (10-13) and the data
// (15-19) are each represented by their second request, 11 and 16. The reboot, request 6, has no
// row, as it has no reply to wait for.
INSTANTIATE_TEST_SUITE_P(
    States, EngineTimeout,
    testing::Values(TimeoutCase{"os_version", "no-ui,drop=1", true, CUpdateEngine::Stopped, false},
                    TimeoutCase{"boot_version", "no-ui,drop=2", true, CUpdateEngine::Stopped, false},
                    TimeoutCase{"update_version", "no-ui,drop=3", true, CUpdateEngine::Stopped, false},
                    TimeoutCase{"tp_version", "no-ui,drop=4", true, CUpdateEngine::Stopped, false},
                    TimeoutCase{"version", "no-ui,drop=5", false, CUpdateEngine::Stopped, false},
                    TimeoutCase{"version_after_reboot", "no-ui,drop=7", false, CUpdateEngine::Stopped, false},
                    TimeoutCase{"protocols", "no-ui,drop=8", false, CUpdateEngine::Stopped, false},
                    TimeoutCase{"memory_info", "no-ui,drop=9", false, CUpdateEngine::Transferring, true},
                    TimeoutCase{"erase", "no-ui,drop=11", false, CUpdateEngine::Transferring, true},
                    TimeoutCase{"transfer_begin", "no-ui,drop=14", false, CUpdateEngine::Transferring, true},
                    TimeoutCase{"data", "no-ui,drop=16", false, CUpdateEngine::Transferring, true},
                    TimeoutCase{"transfer_end", "no-ui,drop=20", false, CUpdateEngine::Transferring, true}),
    [](const testing::TestParamInfo<TimeoutCase>& info) { return info.param.name; });

// One unrequested reply sent while the engine waits for another one.
struct StrayCase {
    const char* name;
    const char* settings;  // drops the request whose reply is awaited
    const char* waiting;   // what the user reads once it is awaited
    // A complete encoded frame, sent to the host as it stands.
    std::vector<uint8_t> stray;
    // The line that shows the timer still ran: the time-out text for requests the update depends
    // on, success for the display's, which it can do without.
    const char* end;
};

class EngineStrayReply : public EngineTest, public testing::WithParamInterface<StrayCase> {};

// A reply in a state that ignores it must not stop the timer of the reply
// the state waits for: the update would wait for ever.
TEST_P(EngineStrayReply, LeavesTheTimerOfTheAwaitedReplyRunning)
{
    const StrayCase& c = GetParam();
    Start(c.settings);
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(c.waiting)) << progress.Last();
    // Sent from the port's side, so it does not depend on what the simulated instrument would
    // answer.
    port->SendToHost(c.stray);
    EXPECT_TRUE(WaitFor(c.end)) << progress.Last();
}

// In the first two rows the dropped reply stops the update once its time is up. In the third the
// missing display list is given up and the update goes on to its end, so a stopped timer would
// show as a success that never comes.
INSTANTIATE_TEST_SUITE_P(
    States, EngineStrayReply,
    testing::Values(StrayCase{"version_spec_while_awaiting_the_version", "no-ui,drop=5", "enable: 1",
                              TestSupport::EncodeMessage<Kappel::Protocol::Ctrl::CRpyVersionSpec>(7, 0),
                              "message: ERROR: Timeout: No reply from synth"},
                    StrayCase{"reset_ack_while_erasing", "no-ui,drop=11", "message: Freeing space for update...",
                              TestSupport::EncodeMessage<Kappel::Protocol::IT::CAckReset>(2, 4),
                              "message: ERROR: Timeout: No reply from synth"},
                    StrayCase{"begin_ack_while_awaiting_the_display_list", "drop=9",
                              "message: Rebooting to update mode...",
                              TestSupport::EncodeMessage<Kappel::Protocol::UI::CAckBegin>(6, 1), kSuccess}),
    [](const testing::TestParamInfo<StrayCase>& info) { return info.param.name; });

TEST_F(EngineTest, ADisplayThatNeverAnswersDoesNotHoldUpTheUpdate)
{
    // With the display, request 10 is the display's begin and 35 its end; a
    // count byte of 12 with one record makes the display list unreadable.
    const struct {
        const char* settings;
        int dropped;
    } cases[] = {{"ui-count=12", 0}, {"drop=10", 10}, {"drop=35", 35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        Start(c.settings);
        ASSERT_TRUE(StartUpdate());
        ASSERT_TRUE(WaitFor(kSuccess)) << progress.Last();
        if (c.dropped != 0) {
            // The drop number counts from 1 and the list from 0, hence the minus one. The check
            // makes sure that the dropped request really was one of the display protocol, so a
            // shifted count fails here instead of testing something else.
            const Sim::SimFrameKind dropped = instrument->Requests().at(static_cast<size_t>(c.dropped - 1));
            EXPECT_EQ(6u, dropped.protocol);
        }
        EXPECT_EQ(image, FlashStart(image.size()));
        // The display client's time-out has to stay internal, as the user would take this text for
        // a failed update.
        EXPECT_FALSE(progress.Saw("message: ERROR: Timeout: No reply from synth"));
        TearDown();
    }
}

TEST_F(EngineTest, ADisplayListAnnouncingMoreThanEightRecordsIsUsed)
{
    // Eight records are sent while the count says 12. Only the last of them takes text, so the
    // texts below appear only if the client reads all eight and is not put off by the larger
    // count.
    Start("ui-records=1.1.0:1.1.0:1.1.0:1.1.0:1.1.0:1.1.0:1.1.0:0.2.0,ui-count=12");
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(kSuccess)) << progress.Last();
    EXPECT_EQ(std::vector<std::string>({"Erasing...", "Receiving..."}), instrument->Display().texts)
        << "the eighth record takes text";
}

// The point at which the instrument is unplugged, given as a request number in the settings, and
// the line the user reads for it.
struct DisconnectCase {
    const char* name;
    const char* settings;
    const char* text;
};

class EngineDisconnect : public EngineTest, public testing::WithParamInterface<DisconnectCase> {};

TEST_P(EngineDisconnect, LostContactStopsTheUpdate)
{
    const DisconnectCase& c = GetParam();
    Start(c.settings);
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(c.text)) << progress.Last();
    // A lost instrument stops the engine even in the middle of the transfer, unlike a refusal
    // there, which leaves it in Transferring.
    EXPECT_TRUE(WaitForState(CUpdateEngine::Stopped));
    EXPECT_FALSE(progress.Saw(kSuccess));

    // The reply timers armed before the loss fire into nothing: the loss
    // stays the last thing said, and plugging the instrument in again runs
    // the version chain.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(kShortTimeoutMs * 2));
    EXPECT_EQ(c.text, progress.LastText());
    // The engine stays Stopped after the loss, and the new connect below has to lead it out of
    // that state without any other help.
    EXPECT_EQ(CUpdateEngine::Stopped, engine->GetState());
    instrument->PlugIn();
    EXPECT_TRUE(WaitForIdleAndEnabled());
    EXPECT_EQ("status: Your current OS is v1.07, build 340.", progress.Last());
}

TEST_F(EngineTest, AnInstrumentLostDuringTheVersionChainIsAskedAgainWhenItComesBack)
{
    // Unplugs at the second request, inside the version chain, so Start must not connect and wait
    // for the chain to finish; the instrument is plugged in by hand.
    Start("unplug=2", false);
    instrument->PlugIn();
    ASSERT_TRUE(WaitFor("message: ERROR: Lost contact with Tessaly."));
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(kShortTimeoutMs * 2));
    EXPECT_EQ("message: ERROR: Lost contact with Tessaly.", progress.LastText()) << "no time-out after the loss";
    // The chain now runs to its end, so it starts again from the first query rather than from
    // where it was cut off.
    instrument->PlugIn();
    EXPECT_TRUE(WaitForIdleAndEnabled());
}

// The numbers are those of the requests without the display: 5 asks for the version, 8 for the
// protocols, 11 is the second erase and 16 the second data message.
INSTANTIATE_TEST_SUITE_P(
    States, EngineDisconnect,
    testing::Values(DisconnectCase{"await_version", "no-ui,unplug=5", "message: ERROR: Lost contact with Tessaly."},
                    DisconnectCase{"await_protocols", "no-ui,unplug=8", "message: ERROR: Lost contact with Tessaly."},
                    DisconnectCase{"erasing", "no-ui,unplug=11", "message: ERROR: Lost contact with Tessaly."},
                    DisconnectCase{"sending", "no-ui,unplug=16", "message: ERROR: Lost contact with Tessaly."}),
    [](const testing::TestParamInfo<DisconnectCase>& info) { return info.param.name; });

TEST_F(EngineTest, ADisconnectWhileStoppedIsSilentAndTheNextConnectRunsTheChain)
{
    Start("stay-in-os");
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitForState(CUpdateEngine::Stopped));
    // Stopped counts as not idle, so a failed update cannot simply be started again; the
    // instrument has to be unplugged first, which brings the engine back to Idle.
    EXPECT_FALSE(StartUpdate());
    EXPECT_EQ("message: Cannot process files if not idle.", progress.Last());

    instrument->Unplug();
    ASSERT_TRUE(WaitForState(CUpdateEngine::Idle));
    // Empties the recorder so that the enable and the last line checked below can only come from
    // the new connect.
    progress.Reset();
    instrument->PlugIn();
    ASSERT_TRUE(WaitForIdleAndEnabled());
    EXPECT_EQ("status: Your current OS is v1.07, build 340.", progress.Last());
}

// A status line, unlike the errors that end an update, since the engine goes on waiting after it.
constexpr const char* kNotBack =
    "status: Your Tessaly has not come back after restarting. Please unplug it and plug it in again.";

TEST_F(EngineTest, AnInstrumentSlowToComeBackIsReportedAndTheUpdateStillFinishes)
{
    // Both reboots take longer than the engine waits before it speaks up.
    Start("reboot-ms=600");
    // Set on the engine after Start and before the update, so that it holds for both reboots. The
    // notice then comes well within the 600 ms the instrument stays away.
    engine->SetReturnNoticeMs(kShortTimeoutMs);
    const int notBackBefore = progress.NotBack();
    const int failedBefore = progress.Failed();
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(kSuccess)) << progress.Last();
    // Two notices, one for each reboot.
    EXPECT_EQ(notBackBefore + 2, progress.NotBack());
    EXPECT_EQ(failedBefore, progress.Failed()) << "a late instrument is no failure";
    std::vector<std::string> said;
    // Keeps only the notice and the two lines that announce a reboot, so the comparison shows that
    // each notice follows its own reboot.
    for (const std::string& line : progress.log) {
        if (line == kNotBack || line == "message: Rebooting to update mode..." ||
            line == "message: Waiting for reboot to complete...")
            said.push_back(line);
    }
    EXPECT_EQ(std::vector<std::string>({"message: Rebooting to update mode...", kNotBack,
                                        "message: Waiting for reboot to complete...", kNotBack}),
              said);
}

TEST_F(EngineTest, AnInstrumentThatNeverComesBackIsReportedOnceAndWaitedFor)
{
    // 600000 ms are ten minutes, so within this test the instrument does not return.
    Start("reboot-ms=600000");
    engine->SetReturnNoticeMs(kShortTimeoutMs);
    const int notBackBefore = progress.NotBack();
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(kNotBack)) << progress.Last();
    // Two more notice periods pass, so a repeated notice would raise the count above one.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(kShortTimeoutMs * 2));
    EXPECT_EQ(kNotBack, progress.LastText());
    EXPECT_EQ(notBackBefore + 1, progress.NotBack());
    // The engine still waits for the reconnect and counts as busy: the notice ends nothing, and an
    // instrument that came back late could still be updated.
    EXPECT_EQ(CUpdateEngine::AwaitUpdateModeReconnect, engine->GetState());
    EXPECT_TRUE(engine->IsBusy());
}

TEST_F(EngineTest, AnInstrumentLeftHalfWrittenInUpdateModeIsUpdated)
{
    // The OS version cannot be read, but the connect still ends with the button enabled, or the
    // update could not be started. The instrument is already in update mode, so the only reboot is
    // the one into the new OS.
    Start("half-written");
    EXPECT_TRUE(progress.Saw("status: Connected, but unable to get OS version and build."));
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(kSuccess)) << progress.Last();
    EXPECT_FALSE(progress.Saw("message: Rebooting to update mode..."));
    EXPECT_EQ(image, FlashStart(image.size()));
    EXPECT_EQ(1u, instrument->RebootCount());
    EXPECT_EQ(108u, instrument->RunningVersion().version);
}

TEST_F(EngineTest, ABufferSizeAnUpdateCannotWorkWithStopsAtConnect)
{
    // 63 and 1048577 lie just outside the allowed range of 64 to 1048576, and 4294967295 is the
    // largest 32-bit value.
    for (const char* size : {"0", "63", "1048577", "4294967295"}) {
        SCOPED_TRACE(size);
        // The engine stops at the connect and the version chain never runs, so the instrument is
        // plugged in by hand and the test waits for Stopped.
        Start(std::string("buffer-size=") + size, false);
        const int failedBefore = progress.Failed();
        instrument->PlugIn();
        ASSERT_TRUE(WaitForState(CUpdateEngine::Stopped));
        EXPECT_EQ(failedBefore + 1, progress.Failed());
        EXPECT_EQ(std::string("message: ERROR: Tessaly reports a message buffer of ") + size +
                      " bytes, but an update needs 64 to 1048576 bytes. Please contact Aurin Keyboards.",
                  progress.LastText());
        // The size is judged before the first query is sent, so the instrument has received
        // nothing.
        EXPECT_EQ(0u, instrument->RequestsReceived());
        EXPECT_FALSE(progress.enabled);
        TearDown();
    }
}

TEST_F(EngineTest, TheSmallestUsableBufferCarriesAWholeUpdate)
{
    // Replaced before Start, which already shows the image's version. Cutting 3000 bytes into
    // messages of at most 64 bytes takes at least 47 of them, so the smallest buffer is used many
    // times over.
    image = MakeImage(108, 362, 3000);
    Start("buffer-size=64");
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor(kSuccess)) << progress.Last();
    EXPECT_EQ(image, FlashStart(image.size()));
}

TEST_F(EngineTest, DisconnectWhileIdleAsksToConnect)
{
    Start();
    instrument->Unplug();
    ASSERT_TRUE(WaitFor("message: Tessaly disconnected."));
    // The button is disabled after the message, so the enable line is the last one. A start
    // without an instrument is then refused with its own text, not with the one for a busy engine.
    EXPECT_EQ("enable: 0", progress.Last());
    EXPECT_FALSE(StartUpdate());
    EXPECT_EQ("message: ERROR: No Tessaly connected.", progress.Last());
}

TEST_F(EngineTest, StartUpdateIsRefusedWhileTheChainRuns)
{
    // The first reply is dropped, so the engine stays in AwaitOSVersion until the time-out, which
    // leaves time to try a start there.
    Start("drop=1", false);
    instrument->PlugIn();
    ASSERT_TRUE(WaitForState(CUpdateEngine::AwaitOSVersion));
    EXPECT_FALSE(StartUpdate());
    EXPECT_EQ("message: Cannot process files if not idle.", progress.Last());
}

TEST_F(EngineTest, ReadErrorsAreSilentOnlyWhileIdleStoppedOrRebooting)
{
    Start();
    // While idle, 19 and 21 are let pass but 20 below is not, so both the number of the error and
    // the state decide.
    port->NotifyError(Kappel::Port::CPortError{19, 0});
    port->NotifyError(Kappel::Port::CPortError{21, 0});
    EXPECT_EQ(CUpdateEngine::Idle, engine->GetState());
    EXPECT_EQ("status: Your current OS is v1.07, build 340.", progress.Last());

    port->NotifyError(Kappel::Port::CPortError{20, 0});
    EXPECT_EQ(CUpdateEngine::Stopped, engine->GetState());
    EXPECT_EQ("message: CtrlProtocol::OnError 20 (Loopback error 20)", progress.LastText());
    TearDown();

    // A slow link keeps the reboot request on its way for a while, so the
    // engine stays in RebootingToUpdate long enough to be caught there.
    Start("reboot-ms=200,link-kbps=1");
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitForState(CUpdateEngine::RebootingToUpdate));
    port->NotifyError(Kappel::Port::CPortError{19, 0});
    EXPECT_EQ(CUpdateEngine::RebootingToUpdate, engine->GetState());
    // The same error 19 that was ignored during the reboot stops the engine as soon as it waits
    // for a reply again.
    ASSERT_TRUE(WaitForState(CUpdateEngine::AwaitVersion));
    port->NotifyError(Kappel::Port::CPortError{19, 0});
    EXPECT_EQ(CUpdateEngine::Stopped, engine->GetState());
    EXPECT_EQ("message: CtrlProtocol::OnError 19 (Loopback error 19)", progress.LastText());
}

TEST_F(EngineTest, UnexpectedRepliesNameTheirState)
{
    Start();
    // The number in brackets is the state in which the reply arrived, 0 for Idle here. The engine
    // stops, so each further case needs a new Start.
    port->SendToHost(TestSupport::EncodeMessage<Kappel::Protocol::Ctrl::CRpyVersion>(7, 0));
    ASSERT_TRUE(WaitFor("message: Unexpected CRpyVersion message. State seems broken (0)."));
    EXPECT_EQ(CUpdateEngine::Stopped, engine->GetState());
    TearDown();

    Start();
    port->SendToHost(TestSupport::EncodeMessage<Kappel::Protocol::Ctrl::CRpyProtocol>(7, 0));
    ASSERT_TRUE(WaitFor("message: Unexpected CRpyProtocol message. State seems broken (0)."));
    TearDown();

    // Slower erases keep the client waiting for an erase reply long enough for the wrong
    // acknowledgement to reach it first.
    Start("no-ui,erase-ms=100");
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(WaitFor("message: Freeing space for update..."));
    port->SendToHost(TestSupport::EncodeMessage<Kappel::Protocol::IT::CAckXfrBegin>(2, 4));
    ASSERT_TRUE(WaitFor("message: Unexpected CAckXfrBegin message. State seems broken (11)."));
    EXPECT_TRUE(engine->HasTransferFailed());
}

TEST_F(EngineTest, AVersionReplyInAnotherStateIsIgnored)
{
    Start();
    // Unlike CRpyVersion, which stops an idle engine, this reply is dropped. There is no line to
    // wait for, so the loop just runs long enough for it to arrive.
    port->SendToHost(TestSupport::EncodeMessage<Kappel::Protocol::Ctrl::CRpyVersionSpec>(7, 0));
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(CUpdateEngine::Idle, engine->GetState());
    EXPECT_EQ("status: Your current OS is v1.07, build 340.", progress.Last());
}

TEST_F(EngineTest, StartUpdateRefusesABrokenImageAndSendsNothing)
{
    Start();
    const uint32_t framesBefore = port->FramesSent();
    std::vector<uint8_t> broken = image;
    // Flips a single bit near the end, which the checksum has to catch. The refusal is told twice,
    // as a status and as a message, so the last two lines are compared.
    broken[broken.size() - 5] ^= 0x01;
    EXPECT_FALSE(engine->StartUpdate(broken.data(), static_cast<uint32_t>(broken.size())));
    EXPECT_EQ(std::vector<std::string>({"status: ERROR: OS BinFile seems broken. Checksum does not match.",
                                        "message: ERROR: OS BinFile seems broken. Checksum does not match."}),
              std::vector<std::string>(progress.log.end() - 2, progress.log.end()));
    std::vector<uint8_t> header = image;
    header[0] = 0xFF;  // entry 0 now lies far outside the data
    header[1] = 0xFF;
    // Only the first 16 bytes are passed, and the header check fails before any checksum is
    // reported.
    EXPECT_FALSE(engine->StartUpdate(header.data(), 16));
    EXPECT_EQ("message: ERROR: CAB-file header is invalid.", progress.Last());
    // Covers both refusals: neither sent a frame, and the engine is still Idle and ready for a
    // good image.
    EXPECT_EQ(framesBefore, port->FramesSent());
    EXPECT_EQ(CUpdateEngine::Idle, engine->GetState());
}

TEST_F(EngineTest, TheEmbeddedImageGoesIntoTheFlashByteForByte)
{
    const auto resource = Platform::FindResource("BIN", 101);
    ASSERT_TRUE(resource);
    // Copied into the fixture's image before Start, so that the update and the flash comparison
    // use the same bytes.
    image.assign(resource->data, resource->data + resource->size);
    Start();
    ASSERT_TRUE(StartUpdate());
    // The real image is far larger than the one the other tests use, so this wait gets a limit of
    // its own.
    ASSERT_TRUE(WaitFor(kSuccess, std::chrono::seconds(60))) << progress.Last();
    EXPECT_EQ(image, FlashStart(image.size()));
    EXPECT_EQ(108u, instrument->RunningVersion().version);
    EXPECT_EQ(362u, instrument->RunningVersion().build);
    EXPECT_EQ(29u, instrument->Flash().EraseCount()) << "1,891,143 bytes need 29 sectors of 64 KiB";
}

// One kind of damage and what is said about it. Status and message have separate fields because
// their wording is compared to the letter and differs in the first case.
struct ImageCase {
    const char* name;
    // Changes a fresh image in place, so the cases do not affect each other.
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* status;
    const char* message;
};

TEST(EngineImage, ValidationShowsWhatFailed)
{
    // The three cases fail at three different checks, as their texts show: no entry at all, an
    // empty entry 0 with another one present, and a last byte that no longer fits the checksum.
    const std::vector<ImageCase> cases = {
        {"no_entry", [](std::vector<uint8_t>& b) { std::fill(b.begin(), b.begin() + 32, 0); },
         "ERROR: Resource CAB-file does not validate.", "ERROR: Resource CAB-file does note validate."},
        {"entry_0_at_offset_0",
         [](std::vector<uint8_t>& b) {
             // Entry 0 moved to offset 0 with size 0, entry 1 present.
             std::fill(b.begin(), b.begin() + 8, 0);
             // Entry 1 takes up bytes 8 to 15, its offset at 8 and its size at 12. Both are made
             // nonzero so that the table is not empty and the first check lets it pass.
             b[8 + 3] = 0x40;
             b[12 + 3] = 0x01;
         },
         "ERROR: Resource CAB-file parse error.", "ERROR: Resource CAB-file parse error."},
        {"broken_code", [](std::vector<uint8_t>& b) { b[b.size() - 1] ^= 0x10; },
         "ERROR: OS BinFile seems broken. Checksum does not match.",
         "ERROR: OS BinFile seems broken. Checksum does not match."},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = EngineTest::MakeImage(108, 362, 1000);
        c.damage(bytes);
        // No fixture is used here, so the test sets up wx and builds its own instrument, port and
        // engine. Nothing is plugged in: validating needs only the bytes.
        TestSupport::StartWx();
        Sim::CSimInstrument instrument;
        Sim::CLoopbackPort port(instrument);
        RecordedProgress progress;
        CUpdateEngine engine(&progress, &port);
        EXPECT_FALSE(engine.ValidateImage(bytes.data(), static_cast<uint32_t>(bytes.size())));
        // The whole log is compared, so building the engine and a failed validation may produce
        // these two lines and no others.
        EXPECT_EQ(std::vector<std::string>({std::string("status: ") + c.status, std::string("message: ") + c.message}),
                  progress.log);
    }
}

TEST(EngineTexts, FormatVersionAndModeNames)
{
    // The last two digits follow the point, so 108 becomes 1.08. The build is left out for 108
    // with 362 and for 0 with 0, but added for 109 with 5.
    EXPECT_EQ("v1.08", CUpdateEngine::FormatVersion(108, 362));
    EXPECT_EQ("v1.09, build 5", CUpdateEngine::FormatVersion(109, 5));
    EXPECT_EQ("v0.00", CUpdateEngine::FormatVersion(0, 0));
    // 6 is the first number without a name of its own and must give "Unknown".
    const std::vector<std::pair<uint32_t, const char*>> names = {
        {0, "OS"}, {1, "TP"}, {2, "Reserved1"}, {3, "Reserved2"}, {4, "Update"}, {5, "Boot"}, {6, "Unknown"}};
    for (const auto& [mode, name] : names)
        EXPECT_EQ(name, CUpdateEngine::ModeName(mode)) << mode;
}

}  // namespace

TEST_F(EngineTest, AnOperationFromAnotherThreadStopsTheProgramInDebugBuilds)
{
    // The check exists only where the thread rules are compiled in; elsewhere the call would
    // simply run, so the test is skipped.
    if (!Platform::kThreadRulesChecked)
        GTEST_SKIP() << "release builds do not check the thread rules";
    Start();
    // The engine is connected and idle, so on its own thread this call would be accepted; only the
    // other thread is wrong. The name identifies the operation that is expected to stop the
    // program.
    TestSupport::ExpectStopsOnAnotherThread([this] { StartUpdate(); }, "CUpdateEngine::StartUpdate");
}
