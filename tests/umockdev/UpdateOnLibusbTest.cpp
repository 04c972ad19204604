#include "EmulatedInstrument.h"
#include "HostFixture.h"
#include "WithoutFileOverride.h"

#include "engine/UpdateEngine.h"
#include "platform/power/NoPowerNotices.h"
#include "usb/Factory.h"
#include "usb/PortUSB.h"
#include "usb/SupportedDrivers.h"

#include "tests/support/WxEventLoop.h"
#include "tests/unit/engine/EngineFixture.h"
#include "tests/unit/usb/EventLog.h"

#include <algorithm>
#include <cstdio>
#include <set>

using namespace UmockdevTest;

namespace {

constexpr std::chrono::milliseconds kWaitLimit{15000};
constexpr const char* kSuccess = "message: Update completed successfully.";

// The program below the window on the libusb host: factory, port and
// engine, created and destroyed in the window's order, in front of the
// simulated instrument behind an emulated device.
class UpdateOnLibusb : public HostTest {
protected:
    void TearDown() override
    {
        engine.reset();
        port.reset();
        factory.reset();
        instrument.reset();
    }

    void Start(const std::string& settingsText = "")
    {
        TestSupport::StartWx();
        const Sim::SimSettingsResult parsed = Sim::ParseSimSettings(settingsText);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        instrument = std::make_unique<CEmulatedInstrument>(bus, 2, parsed.settings);
        StartHost();
        factory = std::make_unique<Dromund::USB::CFactory>(&owner, -1, *host, power);
        Dromund::USB::DeviceFilter filter;
        filter.productIds = {Dromund::USB::kTessalyProductId};
        filter.interfaceFunction = 0;
        port = std::make_unique<Dromund::Port::CPortUSB>(factory.get(), filter, &owner, false);
        engine = std::make_unique<CUpdateEngine>(&progress, port.get());
        ASSERT_TRUE(engine->ValidateImage(image.data(), static_cast<uint32_t>(image.size())));
    }

    bool WaitForIdleAndEnabled()
    {
        return TestSupport::RunEventLoopUntil(
            [this] { return engine->GetState() == CUpdateEngine::Idle && progress.enabled; }, kWaitLimit);
    }
    bool WaitForOwner(const std::string& line)
    {
        return TestSupport::RunEventLoopUntil([&] { return owner.Saw(line); }, kWaitLimit);
    }
    bool StartUpdate() { return engine->StartUpdate(image.data(), static_cast<uint32_t>(image.size())); }

    std::vector<uint8_t> image = EngineTest::MakeImage(108, 362, 200000);
    Platform::CNoPowerNotices power;
    UsbTest::CEventLog owner;
    RecordedProgress progress;
    std::unique_ptr<CEmulatedInstrument> instrument;
    std::unique_ptr<Dromund::USB::CFactory> factory;
    std::unique_ptr<Dromund::Port::CPortUSB> port;
    std::unique_ptr<CUpdateEngine> engine;
};

TEST_F(UpdateOnLibusb, AFullUpdateRebootsTwiceAndLeavesTheImageInTheFlash)
{
    Start();
    instrument->PlugIn();
    ASSERT_TRUE(WaitForIdleAndEnabled()) << "the version chain did not end: " << progress.Last();
    EXPECT_EQ("status: Your current OS is v1.07, build 340.", progress.Last());

    std::set<std::string> paths{instrument->CurrentPath()};
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(TestSupport::RunEventLoopUntil(
        [&] {
            paths.insert(instrument->CurrentPath());
            return progress.Saw(kSuccess);
        },
        kWaitLimit))
        << progress.Last();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("[ timing   ] whole update of %zu bytes on the emulated instrument: %.2f s\n", image.size(), seconds);

    paths.erase("");
    EXPECT_EQ(3u, paths.size()) << "each reboot brings the instrument back under a new address";
    EXPECT_EQ(100, progress.progress.back());
    instrument->Call([&](Sim::CSimInstrument& simulated) {
        EXPECT_EQ(2u, simulated.RebootCount());
        EXPECT_EQ(Sim::ModeOS, simulated.RunningMode());
        const std::vector<uint8_t>& flash = simulated.Flash().Contents();
        ASSERT_GE(flash.size(), image.size());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    });
    EXPECT_EQ(3u, owner.Count("port opened Tessaly"));
    EXPECT_EQ(2u, owner.Count("port closed"));
}

// Which text reaches the user depends on what notices the loss first: the
// scan that finds the device gone or the failed read of the pipe.
bool LossReported(const RecordedProgress& progress)
{
    for (const std::string& line : progress.log) {
        if (line == "message: ERROR: Lost contact with instrument" ||
            line == "message: ERROR: Lost contact with Tessaly." ||
            line.rfind("message: CtrlProtocol::OnError 19 (Bulk pipe read failed:", 0) == 0)
            return true;
    }
    return false;
}

class UnplugOnLibusb : public UpdateOnLibusb, public testing::WithParamInterface<const char*> {};

TEST_P(UnplugOnLibusb, UnplugDuringTheTransferStopsTheUpdateWithoutSuccess)
{
    Start(GetParam());
    instrument->PlugIn();
    ASSERT_TRUE(WaitForIdleAndEnabled()) << progress.Last();
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return owner.Count("port closed") == 2; }, kWaitLimit));
    EXPECT_TRUE(LossReported(progress)) << progress.Last();
    EXPECT_FALSE(progress.Saw(kSuccess));
    EXPECT_NE(CUpdateEngine::Transferring, engine->GetState());
}

// The instrument goes on its 11th request (an erase) or its 16th (a data
// chunk).
INSTANTIATE_TEST_SUITE_P(Phases, UnplugOnLibusb, testing::Values("no-ui,unplug=11", "no-ui,unplug=16"));

TEST_F(UpdateOnLibusb, AnInstrumentClaimedByAnotherProgramIsDeniedAfterOneRetry)
{
    Start();
    CEmulatedBus::Plugged device = PlugEchoingInstrument(3);
    std::unique_ptr<Platform::USB::IDeviceFile> otherProgram;
    ASSERT_EQ(0, host->Open(device.InterfacePath(), Platform::USB::OpenAccess::ReadWrite, &otherProgram));
    UsbTest::CEventLog head;
    factory->AddListener(&head);

    ASSERT_TRUE(WaitForOwner("access denied 0: Access denied"));
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(700));
    EXPECT_EQ(1u, head.Count("device busy 0: Device already opened by another application"));
    EXPECT_EQ(1u, owner.Count("access denied 0: Access denied"));
    EXPECT_FALSE(port->IsOpen());
    factory->RemoveListener(&head);
}

// Reported once, naming the device node and the path; access granted later
// (udev applying a rule installed meanwhile) is noticed without a replug.
TEST_F(UpdateOnLibusb, APermissionReportedOnceToTheOwnerIsNoticedWhenItComesLater)
{
    Start();
    CWithoutFileOverride asAUser;
    CEmulatedBus::Plugged device = PlugEchoingInstrument(3);
    bus.DenyPermission(device, true);
    const auto plugged = std::chrono::steady_clock::now();
    const std::string reported = "permission denied: Unable to open device: Permission denied: " + device.devnode +
                                 " (" + device.InterfacePath() + ")";
    ASSERT_TRUE(WaitForOwner(reported));
    EXPECT_GE(std::chrono::steady_clock::now() - plugged, std::chrono::milliseconds(1900)) << "asked again first";
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(800));
    EXPECT_EQ(1u, owner.Count(reported));
    EXPECT_FALSE(port->IsOpen());

    bus.DenyPermission(device, false);
    EXPECT_TRUE(TestSupport::RunEventLoopUntil([&] { return port->IsOpen(); }, kWaitLimit));
    EXPECT_EQ(1u, owner.Count(reported));
}

}  // namespace
