#include "engine/UpdateEngine.h"
#include "sim/bus/SimBus.h"
#include "sim/usb/SimUSBInstrument.h"
#include "usb/Factory.h"
#include "usb/PortUSB.h"

#include "tests/support/WxEventLoop.h"
#include "tests/unit/engine/EngineFixture.h"
#include "tests/unit/usb/EventLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr int kReplyTimeoutMs = 300;
// Longer than a sound reboot takes on the simulated bus, so that only an
// instrument that really stays away is reported.
constexpr int kReturnNoticeMs = 2000;
constexpr std::chrono::milliseconds kRunLimit{15000};
constexpr uint32_t kDisplay = 6;
constexpr const char* kSuccess = "message: Update completed successfully.";
constexpr const char* kNotBack =
    "status: Your Tessaly has not come back after restarting. Please unplug it and plug it in again.";

// Texts that say the update is still on its way; a run that ends on one of
// them has ended silently.
const std::set<std::string> kUnderWay = {
    "summary: ",
    "message: Rebooting to update mode...",
    "message: Freeing space for update...",
    "message: Sending update...",
    "message: Restarting...",
    "message: Waiting for reboot to complete...",
};

std::string LastText(const RecordedProgress& progress)
{
    for (auto line = progress.log.rbegin(); line != progress.log.rend(); ++line) {
        if (line->rfind("message: ", 0) == 0 || line->rfind("status: ", 0) == 0 || *line == "summary: ")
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
        factory = std::make_unique<Dromund::USB::CFactory>(&owner, -1, bus, bus);
        Dromund::USB::DeviceFilter filter;
        filter.productIds = {Sim::SimIdentity().productId};
        filter.interfaceFunction = 0;
        port = std::make_unique<Dromund::Port::CPortUSB>(factory.get(), filter, &owner, false);
        engine = std::make_unique<CUpdateEngine>(&progress, port.get());
        engine->SetReturnNoticeMs(kReturnNoticeMs);
        ASSERT_TRUE(engine->ValidateImage(image.data(), static_cast<uint32_t>(image.size())));
    }

    void TearDown() override
    {
        engine.reset();
        port.reset();
        factory.reset();
        instrument.reset();
        Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(Dromund::Port::CTimeoutHandler::kReplyTimeoutMs);
    }

    void PlugIn(const std::string& settingsText)
    {
        const Sim::SimSettingsResult parsed = Sim::ParseSimSettings(settingsText);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        progress.Reset();
        instrument = std::make_unique<Sim::CSimUSBInstrument>(bus, parsed.settings);
        instrument->PlugIn();
    }

    void PullOut()
    {
        if (!instrument)
            return;
        instrument->Unplug();
        TestSupport::RunEventLoopUntil([&] { return !port->IsOpen(); }, kRunLimit);
        instrument.reset();
    }

    bool ReadyForUpdate() const { return engine->GetState() == CUpdateEngine::Idle && progress.enabled; }

    // The update ended, well or not: verified, stopped, the transfer failed,
    // or the engine said that the instrument did not come back.
    bool Ended() const
    {
        return progress.Saw(kSuccess) || engine->GetState() == CUpdateEngine::Stopped ||
               engine->HasTransferFailed() || progress.Saw(kNotBack);
    }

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
                    EXPECT_TRUE(engine->StartUpdate(image.data(), static_cast<uint32_t>(image.size())));
                }
                return started ? Ended() : Ended() && !ReadyForUpdate();
            },
            kRunLimit);
    }

    // A sound instrument, plugged in where the faulty one was, gets a
    // complete update. A plug that meets the engine still waiting for the
    // faulty one to come back continues that update, and that check fails
    // (another instrument, in the wrong mode): then one more plug.
    void ASoundInstrumentIsUpdated()
    {
        PullOut();
        PlugIn("");
        ASSERT_TRUE(TestSupport::RunEventLoopUntil(
            [&] { return ReadyForUpdate() || engine->GetState() == CUpdateEngine::Stopped; }, kRunLimit))
            << LastText(progress);
        if (!ReadyForUpdate()) {
            PullOut();
            PlugIn("");
        }
        ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return ReadyForUpdate(); }, kRunLimit)) << LastText(progress);
        ASSERT_TRUE(engine->StartUpdate(image.data(), static_cast<uint32_t>(image.size())));
        ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return progress.Saw(kSuccess); }, kRunLimit))
            << LastText(progress);
        PullOut();
    }

    // What a whole update sends and receives, request by request.
    void RecordASoundUpdate()
    {
        ASSERT_TRUE(Run(""));
        ASSERT_TRUE(progress.Saw(kSuccess)) << LastText(progress);
        instrument->Inspect([&](const Sim::CSimInstrument& sound) {
            requests = sound.Requests();
            replies = sound.Replies();
        });
        PullOut();
    }

    // A small image: two sectors and two chunks.
    std::vector<uint8_t> image = EngineTest::MakeImage(108, 362, 70000);
    Sim::CSimBus bus;
    UsbTest::CEventLog owner;
    RecordedProgress progress;
    std::unique_ptr<Sim::CSimUSBInstrument> instrument;
    std::unique_ptr<Dromund::USB::CFactory> factory;
    std::unique_ptr<Dromund::Port::CPortUSB> port;
    std::unique_ptr<CUpdateEngine> engine;
    std::vector<Sim::SimFrameKind> requests;
    std::vector<Sim::SimFrameKind> replies;
};

// For every request (unplug, drop) or reply (crc) of a whole update: the run
// ends, a text says how; it succeeds only when the lost frame was one the
// update can do without (a display request that is never answered); and the
// same engine then updates a sound instrument.
TEST_P(FaultMatrix, EveryFrameOfAnUpdate)
{
    const std::string fault = GetParam();
    RecordASoundUpdate();
    const std::vector<Sim::SimFrameKind>& frames = fault == "crc" ? replies : requests;
    ASSERT_GT(frames.size(), 20u);
    for (size_t n = 1; n <= frames.size(); ++n) {
        const Sim::SimFrameKind hit = frames[n - 1];
        const std::string settings = fault + "=" + std::to_string(n);
        SCOPED_TRACE(settings + " (protocol " + std::to_string(hit.protocol) + ", type " + std::to_string(hit.type) +
                     ")");
        ASSERT_TRUE(Run(settings)) << "no end: " << LastText(progress);
        const bool canDoWithout = fault == "drop" && hit.protocol == kDisplay;
        if (canDoWithout) {
            EXPECT_TRUE(TestSupport::RunEventLoopUntil([&] { return progress.Saw(kSuccess); }, kRunLimit))
                << LastText(progress);
        } else {
            EXPECT_FALSE(progress.Saw(kSuccess));
            const std::string last = LastText(progress);
            EXPECT_FALSE(last.empty() || kUnderWay.count(last) > 0) << "ended silently on: " << last;
        }
        ASoundInstrumentIsUpdated();
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, testing::Values("unplug", "drop", "crc"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
