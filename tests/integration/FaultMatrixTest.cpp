#include "FailureExpectations.h"

#include "engine/UpdateEngine.h"
#include "protocol/ui/UIBase.h"
#include "session/UpdateSession.h"

#include "tests/support/RecordedView.h"
#include "tests/support/SimulatedBusBackend.h"
#include "tests/support/WxEventLoop.h"
#include "tests/unit/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace std::chrono_literals;

// Short, but long enough that a sound reply is never taken for a lost one on
// a busy machine.
constexpr int kReplyTimeoutMs = 1500;
// Longer than a sound reboot takes on the simulated bus, so that only an
// instrument that really stays away is reported.
constexpr int kReturnNoticeMs = 2500;
constexpr std::chrono::milliseconds kRunLimit{15000};
constexpr uint32_t kDisplay = Kappel::Protocol::UI::CUIBase::kProtocolId;
constexpr const char* kSuccess = "message: Update completed successfully.";

// Texts that say the update is still on its way; a run that ends on one of
// them has ended silently.
const std::set<std::string> kUnderWay = {
    "message: Rebooting to update mode...",
    "message: Freeing space for update...",
    "message: Sending update...",
    "message: Restarting...",
    "message: Waiting for reboot to complete...",
};

// One world for the whole table, as on a user's desk: the bus, the factory,
// the port and the engine stay; instruments are plugged in and pulled out.
class FaultMatrix : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        TestSupport::StartWx();
        Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(kReplyTimeoutMs);
        session.Start();
    }

    void TearDown() override
    {
        Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(Dromund::Port::CTimeoutHandler::kReplyTimeoutMs);
    }

    CUpdateEngine& Engine() { return *session.Engine(); }
    TestSupport::CSimulatedBusBackend& Instrument() { return *backend; }

    void PlugIn(const std::string& settingsText)
    {
        const Sim::SimSettingsResult parsed = Sim::ParseSimSettings(settingsText);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        progress.Reset();
        Instrument().MakeInstrument(parsed.settings);
        Instrument().PlugIn();
    }

    void PullOut()
    {
        Instrument().Unplug();
        TestSupport::RunEventLoopUntil([&] { return !session.Port()->IsOpen(); }, kRunLimit);
    }

    bool ReadyForUpdate() { return Engine().GetState() == CUpdateEngine::Idle && progress.enabled; }

    // The session told how the run ended: verified, failed, or the
    // instrument did not come back.
    bool Ended() const { return !progress.outcomes.empty(); }

    // Plugs the instrument in and presses Update once the engine allows it;
    // true when the run ended within the limit.
    bool Run(const std::string& settingsText)
    {
        PlugIn(settingsText);
        bool started = false;
        return TestSupport::RunEventLoopUntil(
            [&] {
                if (!started && ReadyForUpdate()) {
                    started = true;
                    EXPECT_TRUE(session.StartUpdate());
                }
                return Ended();
            },
            kRunLimit);
    }

    // A sound instrument, plugged in where the faulty one was, is asked for
    // its versions and may be updated. A plug that meets the engine still
    // waiting for the faulty one to come back continues that update, which
    // then fails its check (another instrument, in the wrong mode): the user
    // plugs it in once more.
    void ASoundInstrumentIsTaken()
    {
        PullOut();
        PlugIn("");
        ASSERT_TRUE(TestSupport::RunEventLoopUntil(
            [&] { return ReadyForUpdate() || Engine().GetState() == CUpdateEngine::Stopped; }, kRunLimit))
            << progress.Said();
        if (!ReadyForUpdate()) {
            PullOut();
            PlugIn("");
        }
        ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return ReadyForUpdate(); }, kRunLimit)) << progress.Said();
        PullOut();
    }

    // A whole update of a sound instrument; what it sent and received.
    void ASoundInstrumentIsUpdated()
    {
        ASSERT_TRUE(Run(""));
        ASSERT_TRUE(progress.Saw(kSuccess)) << progress.Said();
        Instrument().Inspect([&](const Sim::CSimInstrument& sound) {
            requests = sound.Requests();
            replies = sound.Replies();
            EXPECT_TRUE(std::equal(image.begin(), image.end(), sound.Flash().Contents().begin()));
        });
        PullOut();
    }

    // A small image, one sector and one chunk, keeps the table short; the
    // engine's own tests take sectors and chunks one after another.
    SessionSettings Settings() const
    {
        SessionSettings settings;
        settings.image = image;
        settings.frontEnd = "test";
        settings.returnNoticeMs = kReturnNoticeMs;
        return settings;
    }

    std::vector<uint8_t> image = EngineTest::MakeImage(108, 362, 30000);
    TestSupport::RecordedView progress;
    // Owned by the session, which is gone before what it reports to.
    TestSupport::CSimulatedBusBackend* backend = new TestSupport::CSimulatedBusBackend;
    CUpdateSession session{progress, Settings(), std::unique_ptr<ISessionBackend>(backend)};
    std::vector<Sim::SimFrameKind> requests;
    std::vector<Sim::SimFrameKind> replies;
};

// For every request (unplug, drop) or reply (crc) of a whole update: the run
// ends, and the outcome says how; it succeeds only when the lost frame was
// one the update can do without (a display request that is never answered);
// a failure ends with its reason for the fault (an unplug is the lost
// contact, whatever the port told first) and a next step, which says that
// the instrument has no OS once its flash was touched; the engine then takes
// a sound instrument, and after the table it updates one.
TEST_P(FaultMatrix, EveryFrameOfAnUpdate)
{
    const std::string fault = GetParam();
    ASoundInstrumentIsUpdated();
    const std::vector<Sim::SimFrameKind> frames = fault == "crc" ? replies : requests;
    ASSERT_GT(frames.size(), 10u);
    for (size_t n = 1; n <= frames.size(); ++n) {
        const Sim::SimFrameKind hit = frames[n - 1];
        const std::string settings = fault + "=" + std::to_string(n);
        SCOPED_TRACE(settings + " (protocol " + std::to_string(hit.protocol) + ", type " + std::to_string(hit.type) +
                     ")");
        ASSERT_TRUE(Run(settings)) << "no end:" << progress.Said();
        const bool canDoWithout = fault == "drop" && hit.protocol == kDisplay;
        if (canDoWithout) {
            EXPECT_TRUE(TestSupport::RunEventLoopUntil([&] { return progress.Saw(kSuccess); }, kRunLimit))
                << progress.Said();
            EXPECT_EQ(SessionOutcome::Kind::Updated, progress.outcomes.back().kind);
        } else {
            EXPECT_FALSE(progress.Saw(kSuccess));
            const std::string last = progress.LastText();
            EXPECT_FALSE(last.empty() || kUnderWay.count(last) > 0) << "ended silently:" << progress.Said();
            ExpectAFailureWithItsReason(fault, progress.outcomes.front());
        }
        // One outcome, and nothing said after it until the instrument is
        // plugged in again: pulling out the instrument of a failed update is
        // no news either. One that is not back is still awaited, and its
        // going is the restart the engine waits for.
        if (!canDoWithout && progress.outcomes.front().kind != SessionOutcome::Kind::NotBack)
            PullOut();
        EXPECT_EQ(1u, progress.outcomes.size()) << progress.Said();
        EXPECT_EQ("", progress.TextsAfterTheOutcome()) << "said after the outcome:" << progress.Said();
        ASoundInstrumentIsTaken();
        if (HasFatalFailure())
            return;
    }
    ASoundInstrumentIsUpdated();
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, testing::Values("unplug", "drop", "crc"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
