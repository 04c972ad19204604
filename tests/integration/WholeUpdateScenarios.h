/*
 * Drives a real update session against a simulated instrument and checks the result from three
 * sides: the texts and outcomes recorded by the view, the port and factory events logged by the
 * owner, and the flash and restart count read from the instrument itself. A test goes through
 * Start, which makes the instrument, starts the session and normally plugs the instrument in, and
 * then presses Update or provokes a fault. Progress is made by running the event loop until a
 * condition holds, so each step waits for a visible state and not for a fixed time. The instrument
 * has to be made before it is plugged in.
 */
#pragma once

// Whole updates of the simulated instrument through the program below the
// window (the update session: factory, port and engine), written once for
// every instrument backend. A test binary includes this header once and
// instantiates WholeUpdate for its backends.

#include "engine/UpdateEngine.h"
#include "session/UpdateSession.h"
#include "session/UserTexts.h"

#include "tests/support/RecordedView.h"
#include "tests/support/RecordingPort.h"
#include "tests/support/WxEventLoop.h"
#include "tests/unit/engine/EngineFixture.h"
#include "tests/unit/usb/EventLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

// Backend: a TestSupport::IInstrumentBackend.
template <typename Backend>
class WholeUpdate : public testing::Test {
protected:
    // The longest that one wait may take, not a delay: the waits end as soon as their condition
    // holds, and a wait that reaches this limit fails its test.
    static constexpr std::chrono::milliseconds kWaitLimit{15000};
    static constexpr const char* kSuccess = "message: Update completed successfully.";
    // Version number 107 is shown as v1.07, so the simulated instrument starts out older than the
    // 108 image and an update has something to do.
    static constexpr const char* kVersionShown = "status: Your current OS is v1.07, build 340.";

    // Makes the instrument with these settings and starts the session;
    // plugs the instrument in and waits for its versions unless told
    // otherwise.
    void Start(const std::string& settingsText = "", bool plugIn = true)
    {
        TestSupport::StartWx();
        const Sim::SimSettingsResult parsed = Sim::ParseSimSettings(settingsText);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        Instrument().MakeInstrument(parsed.settings);
        session.Start();
        // The event loop has not run since the session started, so the image's version must be
        // reported during Start itself, before an instrument is there.
        ASSERT_TRUE(progress.Saw("image: v1.08")) << progress.Said();
        // Tests that pass false still have something to arrange before the first connection, such
        // as another listener, a protocol on the port or the mode the instrument starts in.
        if (plugIn) {
            Instrument().PlugIn();
            ASSERT_TRUE(WaitForIdleAndEnabled()) << "the version chain did not end: " << progress.Last();
        }
    }

    Backend& Instrument() { return *backend; }
    CUpdateEngine& Engine() { return *session.Engine(); }
    Dromund::Port::CPortUSB& Port() { return *session.Port(); }

    bool WaitForIdleAndEnabled()
    {
        // Idle alone is not enough, because the engine is also Idle with no instrument plugged in;
        // the enabled flag tells that Update may be pressed.
        return TestSupport::RunEventLoopUntil(
            [this] { return Engine().GetState() == CUpdateEngine::Idle && progress.enabled; }, kWaitLimit);
    }
    bool WaitForOwner(const std::string& line)
    {
        return TestSupport::RunEventLoopUntil([&] { return owner.Saw(line); }, kWaitLimit);
    }
    bool StartUpdate() { return session.StartUpdate(); }

    // The instrument goes at the request its settings name ("unplug=N"):
    // the update stops without success, and after a replug the engine asks
    // for the versions again.
    void LoseTheInstrument(const std::string& settings)
    {
        Start(settings);
        ASSERT_TRUE(StartUpdate());
        // The first close is the restart into update mode, the second is the instrument going away
        // at the request named in the settings.
        ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return owner.Count("port closed") == 2; }, kWaitLimit));
        EXPECT_FALSE(progress.Saw(kSuccess));
        EXPECT_NE(CUpdateEngine::Transferring, Engine().GetState());
        // Whichever the port told first, the lost contact or a transfer that
        // failed for want of the device: one reason, and no OS now.
        ASSERT_EQ(1u, progress.outcomes.size()) << progress.Said();
        EXPECT_EQ("", progress.TextsAfterTheOutcome()) << progress.Said();
        const SessionOutcome& lost = progress.outcomes[0];
        EXPECT_EQ(SessionOutcome::Kind::Failed, lost.kind);
        EXPECT_EQ(FailureCause::LostContact, lost.cause);
        EXPECT_EQ("ERROR: Lost contact with Tessaly.", lost.reason);
        EXPECT_TRUE(lost.osIncomplete);
        EXPECT_EQ(UserTexts::FinishInterruptedUpdate().utf8_string(), lost.nextStep);
        // The version read before the update stays in the outcome, while the version after it
        // stays unset because the instrument never came back to be asked.
        ASSERT_TRUE(lost.versionBefore);
        EXPECT_EQ(107u, lost.versionBefore->version);
        EXPECT_FALSE(lost.versionAfter);

        // Plugged in again, the engine either stays stopped (a stopped
        // engine waits for a disconnect) or runs the version chain; after one
        // more unplug and plug it runs the chain in any case.
        progress.enabled = false;
        Instrument().PlugIn();
        ASSERT_TRUE(TestSupport::RunEventLoopUntil(
            [&] {
                const int state = Engine().GetState();
                // The third opening is this replug, after the first plug and the return in update
                // mode. The enabled flag was cleared just before plugging in, so finding it true
                // means it was set since then and is not left over from the start.
                return owner.Count("port opened Tessaly") == 3 &&
                       (state == CUpdateEngine::Stopped || (state == CUpdateEngine::Idle && progress.enabled));
            },
            kWaitLimit));
        Instrument().Unplug();
        ASSERT_TRUE(TestSupport::RunEventLoopUntil(
            [&] { return owner.Count("port closed") == 3 && Engine().GetState() == CUpdateEngine::Idle; }, kWaitLimit));
        // Forgets what was said so far, so that the version line and the absence of success below
        // are judged on this last plug alone.
        progress.Reset();
        Instrument().PlugIn();
        ASSERT_TRUE(WaitForIdleAndEnabled());
        EXPECT_EQ(kVersionShown, progress.Last());
        EXPECT_FALSE(progress.Saw(kSuccess));
    }

    SessionSettings Settings() const
    {
        SessionSettings settings;
        settings.image = image;
        settings.frontEnd = "test";
        return settings;
    }

    // Declared ahead of the session because Settings() reads it while the session is being
    // constructed; members are initialised in the order of their declaration.
    std::vector<uint8_t> image = EngineTest::MakeImage(108, 362, 200000);
    // Hears the factory's and the port's events after the session.
    UsbTest::CEventLog owner;
    TestSupport::RecordedView progress;
    // Owned by the session, which is gone before what it reports to.
    Backend* backend = new Backend;
    // The unique_ptr takes over the backend, and the raw pointer stays only as the tests' way to
    // reach the instrument. It must not be deleted or used once the session is gone.
    CUpdateSession session{progress, Settings(), std::unique_ptr<ISessionBackend>(backend), &owner};
};

// The fixture's base depends on the type parameter, so the test bodies have to reach its members
// through this->; unqualified names are not looked up there.
TYPED_TEST_SUITE_P(WholeUpdate);

TYPED_TEST_P(WholeUpdate, AFullUpdateRebootsTwiceAndLeavesTheImageInTheFlash)
{
    this->Start();
    EXPECT_EQ(this->kVersionShown, this->progress.Last());
    std::set<std::string> paths{this->Instrument().Path()};
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(this->StartUpdate());
    ASSERT_TRUE(TestSupport::RunEventLoopUntil(
        [&] {
            // Sampled on every check of the condition, since the path used in update mode exists
            // only between the two restarts and could not be read afterwards.
            paths.insert(this->Instrument().Path());
            return this->progress.Saw(this->kSuccess);
        },
        this->kWaitLimit))
        << this->progress.Last();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The duration is only printed; no expectation depends on it, so a slow machine fails only by
    // reaching the wait limit.
    std::printf("[ timing   ] whole update of %zu bytes: %.2f s\n", this->image.size(), seconds);

    // An empty path may have been sampled while the instrument was away and is not a place it was
    // at. What remains is the first path plus one for each of the two restarts.
    paths.erase("");
    EXPECT_EQ(3u, paths.size()) << "each reboot brings the instrument back under a new path";
    EXPECT_EQ(100, this->progress.progress.back());
    EXPECT_EQ(CUpdateEngine::Idle, this->Engine().GetState());
    this->Instrument().Inspect([&](const Sim::CSimInstrument& simulated) {
        EXPECT_EQ(2u, simulated.RebootCount());
        EXPECT_EQ(Sim::ModeOS, simulated.RunningMode());
        const std::vector<uint8_t>& flash = simulated.Flash().Contents();
        // The comparison below is given no end for the flash, so a flash shorter than the image
        // would be read past its end without this check.
        ASSERT_GE(flash.size(), this->image.size());
        EXPECT_TRUE(std::equal(this->image.begin(), this->image.end(), flash.begin()));
    });
    EXPECT_EQ(3u, this->owner.Count("port opened Tessaly"));
    // One close fewer than openings: each restart closes the port once, and the instrument is
    // still connected at the end.
    EXPECT_EQ(2u, this->owner.Count("port closed"));

    ASSERT_EQ(1u, this->progress.outcomes.size());
    const SessionOutcome& updated = this->progress.outcomes[0];
    EXPECT_EQ(SessionOutcome::Kind::Updated, updated.kind);
    // Stops the test here if one of these is unset, because the lines below dereference them.
    ASSERT_TRUE(updated.versionBefore && updated.versionAfter && updated.image && updated.instrument);
    EXPECT_EQ(107u, updated.versionBefore->version);
    EXPECT_EQ(340u, updated.versionBefore->build);
    EXPECT_EQ(108u, updated.versionAfter->version);
    EXPECT_EQ(362u, updated.versionAfter->build);
    EXPECT_EQ(362u, updated.image->build);
    EXPECT_EQ("TSY-0245-0001", (*updated.instrument)["serialNumber"]);
    EXPECT_TRUE(updated.reason.empty());
    EXPECT_FALSE(updated.IsFailure());
}

// The 11th request is an erase.
TYPED_TEST_P(WholeUpdate, LosingTheInstrumentWhileErasingStopsTheUpdateAndAReplugStartsOver)
{
    // The number counts requests, and the shared scenario does not check which kind was hit. If
    // the engine's sequence of requests changes, this number and the one in the next test have to
    // be counted again.
    this->LoseTheInstrument("no-ui,unplug=11");
}

// The 16th request is a data chunk.
TYPED_TEST_P(WholeUpdate, LosingTheInstrumentWhileSendingStopsTheUpdateAndAReplugStartsOver)
{
    this->LoseTheInstrument("no-ui,unplug=16");
}

TYPED_TEST_P(WholeUpdate, AnInstrumentHeldByAnotherProgramIsDeniedAfterOneRetry)
{
    this->Start("", false);
    UsbTest::CEventLog head;
    // Added before the instrument is plugged in, so that the first busy report is not missed.
    this->session.Factory()->AddListener(&head);
    this->Instrument().PlugInHeldByAnotherProgram();
    ASSERT_TRUE(this->WaitForOwner("access denied 0: Access denied"));
    // Keeps the loop running after the denial, so that a further attempt or a repeated report
    // would show up in the counts, which must still be one each.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(700));
    EXPECT_EQ(1u, head.Count("device busy 0: Device already opened by another application"));
    EXPECT_EQ(1u, this->owner.Count("access denied 0: Access denied"));
    EXPECT_FALSE(this->Port().IsOpen());
    EXPECT_FALSE(this->progress.enabled);
    EXPECT_EQ(1, this->progress.inUse) << "the window is told, once";
    // The log is a local and goes away before the fixture's session, so the factory must let go of
    // it first.
    this->session.Factory()->RemoveListener(&head);
}

TYPED_TEST_P(WholeUpdate, ACorruptedReplyIsACRCErrorForEveryProtocol)
{
    this->Start("crc=1", false);
    // Put on the port before the plug so that it hears the connection too. It stands for a
    // protocol other than the engine's own, and shows that the error reaches both.
    TestSupport::RecordingProtocol display(&this->Port(), 6, 1);
    this->Instrument().PlugIn();
    ASSERT_TRUE(this->WaitForOwner("port error Message CRC error"));
    // The port's error and the engine's stop are awaited separately, so the test does not depend
    // on the engine having stopped when the error is logged.
    ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return this->Engine().GetState() == CUpdateEngine::Stopped; },
                                               this->kWaitLimit));
    EXPECT_EQ((std::vector<std::string>{"connect", "error 2/0"}), display.log);
    EXPECT_EQ("message: CtrlProtocol::OnError 2 (Message CRC error)", this->progress.LastText());
}

TYPED_TEST_P(WholeUpdate, IdentificationReadsTheProgramTheInstrumentRuns)
{
    this->Start("", false);
    // The mode has to be set before plugging in, because the device info checked below is what was
    // read when the port opened.
    this->Instrument().StartIn(Sim::ModeUpdate);
    this->Instrument().PlugIn();
    ASSERT_TRUE(this->WaitForOwner("port opened Tessaly"));
    const Dromund::USB::CUSBDeviceInfo* info = this->Port().GetDeviceInfo();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(Sim::ModeUpdate, info->GetFirmwareKind());
    EXPECT_EQ(104, info->GetVendorValue4());
    EXPECT_EQ(77, info->GetVendorValue5());
    EXPECT_EQ(3, info->GetHardwareRevision());
    EXPECT_EQ(49152u, info->GetBufferSize());
    // The port's message limit equals the buffer size the instrument reports, 48 * 1024 = 49152
    // bytes.
    EXPECT_EQ(49152u, this->Port().GetMaxMessageSize());
    EXPECT_EQ("Korvel", info->GetManufacturer());
}

// A new TYPED_TEST_P must also be named here; gtest treats a defined but unlisted test as an
// error. The suite runs only where a source file instantiates it for a backend.
REGISTER_TYPED_TEST_SUITE_P(WholeUpdate, AFullUpdateRebootsTwiceAndLeavesTheImageInTheFlash,
                            LosingTheInstrumentWhileErasingStopsTheUpdateAndAReplugStartsOver,
                            LosingTheInstrumentWhileSendingStopsTheUpdateAndAReplugStartsOver,
                            AnInstrumentHeldByAnotherProgramIsDeniedAfterOneRetry,
                            ACorruptedReplyIsACRCErrorForEveryProtocol, IdentificationReadsTheProgramTheInstrumentRuns);
