#include "app/Transport.h"
#include "app/UpdateSession.h"
#include "engine/UpdateEngine.h"
#include "engine/UpdateFinished.h"

#include "tests/support/SimulatedBusBackend.h"
#include "tests/support/WxEventLoop.h"
#include "tests/unit/engine/EngineFixture.h"
#include "tests/unit/usb/EventLog.h"

#include <gtest/gtest.h>
#include <wx/app.h>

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
constexpr uint32_t kDisplay = 6;
constexpr const char* kSuccess = "message: Update completed successfully.";

// The running application object, as a front end's would be: it counts how
// the engine says updates end.
class CMatrixApp : public wxAppConsole, public IUpdateFinished {
public:
    bool OnInit() override { return true; }
    void UpdateFinished() override { ++ends; }
    void UpdateFailed() override { ++ends; }
    void InstrumentNotBack() override { ++ends; }
    int ends = 0;
};

int EndsTold()
{
    return static_cast<CMatrixApp*>(wxAppConsole::GetInstance())->ends;
}

// Texts that say the update is still on its way; a run that ends on one of
// them has ended silently.
const std::set<std::string> kUnderWay = {
    "message: Rebooting to update mode...",
    "message: Freeing space for update...",
    "message: Sending update...",
    "message: Restarting...",
    "message: Waiting for reboot to complete...",
};

// Everything the engine said, for a failing case.
std::string Said(const RecordedProgress& progress)
{
    std::string all;
    for (const std::string& line : progress.log)
        all += "\n  " + line;
    return all;
}

std::string LastText(const RecordedProgress& progress)
{
    for (auto line = progress.log.rbegin(); line != progress.log.rend(); ++line) {
        // The version summary is no text the user reads (the window ignores
        // it); the engine clears it on every disconnect, after the failure.
        if (line->rfind("message: ", 0) == 0 || line->rfind("status: ", 0) == 0)
            return *line;
    }
    return {};
}

// One world for the whole table, as on a user's desk: the bus, the factory,
// the port and the engine stay; instruments are plugged in and pulled out.
class FaultMatrix : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        TestSupport::StartWx();
        Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(kReplyTimeoutMs);
        session.Start({progress, nullptr, {}});
        Engine().SetReturnNoticeMs(kReturnNoticeMs);
        ASSERT_TRUE(Engine().ValidateImage(image.data(), static_cast<uint32_t>(image.size())));
    }

    void TearDown() override
    {
        Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(Dromund::Port::CTimeoutHandler::kReplyTimeoutMs);
    }

    CUpdateEngine& Engine() { return *session.Engine(); }
    TestSupport::CSimulatedBusBackend& Instrument() { return session.GetBackend(); }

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

    // The engine told the application how the run ended: verified, failed,
    // or the instrument did not come back.
    bool Ended() const { return EndsTold() > endsBefore; }

    // Plugs the instrument in and presses Update once the engine allows it;
    // true when the run ended within the limit.
    bool Run(const std::string& settingsText)
    {
        endsBefore = EndsTold();
        PlugIn(settingsText);
        bool started = false;
        return TestSupport::RunEventLoopUntil(
            [&] {
                if (!started && ReadyForUpdate()) {
                    started = true;
                    EXPECT_TRUE(Engine().StartUpdate(image.data(), static_cast<uint32_t>(image.size())));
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
            << Said(progress);
        if (!ReadyForUpdate()) {
            PullOut();
            PlugIn("");
        }
        ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return ReadyForUpdate(); }, kRunLimit)) << Said(progress);
        PullOut();
    }

    // A whole update of a sound instrument; what it sent and received.
    void ASoundInstrumentIsUpdated()
    {
        ASSERT_TRUE(Run(""));
        ASSERT_TRUE(progress.Saw(kSuccess)) << Said(progress);
        Instrument().Inspect([&](const Sim::CSimInstrument& sound) {
            requests = sound.Requests();
            replies = sound.Replies();
            EXPECT_TRUE(std::equal(image.begin(), image.end(), sound.Flash().Contents().begin()));
        });
        PullOut();
    }

    // A small image, one sector and one chunk, keeps the table short; the
    // engine's own tests take sectors and chunks one after another.
    std::vector<uint8_t> image = EngineTest::MakeImage(108, 362, 30000);
    UsbTest::CEventLog owner;
    RecordedProgress progress;
    // Gone before what it reports to.
    CUpdateSession<TestSupport::CSimulatedBusBackend> session{owner, InstrumentFilter({})};
    std::vector<Sim::SimFrameKind> requests;
    std::vector<Sim::SimFrameKind> replies;
    int endsBefore = 0;
};

// For every request (unplug, drop) or reply (crc) of a whole update: the run
// ends, a text says how; it succeeds only when the lost frame was one the
// update can do without (a display request that is never answered); the
// engine then takes a sound instrument, and after the table it updates one.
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
        ASSERT_TRUE(Run(settings)) << "no end:" << Said(progress);
        const bool canDoWithout = fault == "drop" && hit.protocol == kDisplay;
        if (canDoWithout) {
            EXPECT_TRUE(TestSupport::RunEventLoopUntil([&] { return progress.Saw(kSuccess); }, kRunLimit))
                << Said(progress);
        } else {
            EXPECT_FALSE(progress.Saw(kSuccess));
            const std::string last = LastText(progress);
            EXPECT_FALSE(last.empty() || kUnderWay.count(last) > 0) << "ended silently:" << Said(progress);
        }
        ASoundInstrumentIsTaken();
        if (HasFatalFailure())
            return;
    }
    ASoundInstrumentIsUpdated();
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, testing::Values("unplug", "drop", "crc"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(CMatrixApp);
