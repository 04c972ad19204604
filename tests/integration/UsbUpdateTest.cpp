#include "UsbUpdateFixture.h"

#include "tests/support/RecordingPort.h"

#include <set>

using namespace std::chrono_literals;

TEST_F(UsbUpdateTest, AFullUpdateRebootsTwiceAndLeavesTheImageInTheFlash)
{
    Start();
    EXPECT_EQ("status: Your current OS is v1.07, build 340.", progress.Last());
    std::set<std::string> paths{instrument->Path()};
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(TestSupport::RunEventLoopUntil(
        [&] {
            paths.insert(instrument->Path());
            return progress.Saw(kSuccess);
        },
        kWaitLimit))
        << progress.Last();

    paths.erase("");
    EXPECT_EQ(3u, paths.size()) << "each reboot brings the instrument back under a new path";
    EXPECT_EQ(100, progress.progress.back());
    EXPECT_EQ(CUpdateEngine::Idle, engine->GetState());
    instrument->Inspect([&](const Sim::CSimInstrument& simulated) {
        EXPECT_EQ(2u, simulated.RebootCount());
        EXPECT_EQ(Sim::ModeOS, simulated.RunningMode());
        const std::vector<uint8_t>& flash = simulated.Flash().Contents();
        ASSERT_GE(flash.size(), image.size());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    });
    EXPECT_EQ(3u, owner.Count("port opened Tessaly"));
    EXPECT_EQ(2u, owner.Count("port closed"));
}

struct UnplugCase {
    const char* name;
    const char* settings;
};

class UsbUnplug : public UsbUpdateTest, public testing::WithParamInterface<UnplugCase> {};

namespace {

// How the loss reaches the user depends on which comes first: the scan that
// finds the instrument gone (the stream has let go of its device by then, so
// the engine names no instrument), or the failed re-arming of the read.
bool LossReported(const RecordedProgress& progress)
{
    for (const std::string& line : progress.log) {
        if (line == "message: ERROR: Lost contact with instrument" ||
            line == "message: ERROR: Lost contact with Tessaly." ||
            line == "message: CtrlProtocol::OnError 19 (Bulk pipe read failed: No such device)")
            return true;
    }
    return false;
}

}  // namespace

TEST_P(UsbUnplug, LosingTheInstrumentStopsTheUpdateAndAReplugStartsOver)
{
    Start(GetParam().settings);
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return owner.Count("port closed") == 2; }, kWaitLimit));
    EXPECT_TRUE(LossReported(progress)) << progress.Last();
    EXPECT_FALSE(progress.Saw(kSuccess));
    EXPECT_NE(CUpdateEngine::Transferring, engine->GetState());

    // Plugged in again, the engine either stays stopped (a stopped engine
    // waits for a disconnect) or runs the version chain; after one more
    // unplug and plug it runs the chain in any case.
    progress.enabled = false;
    instrument->PlugIn();
    ASSERT_TRUE(TestSupport::RunEventLoopUntil(
        [&] {
            const int state = engine->GetState();
            return owner.Count("port opened Tessaly") == 3 &&
                   (state == CUpdateEngine::Stopped || (state == CUpdateEngine::Idle && progress.enabled));
        },
        kWaitLimit));
    instrument->Unplug();
    ASSERT_TRUE(TestSupport::RunEventLoopUntil(
        [&] { return owner.Count("port closed") == 3 && engine->GetState() == CUpdateEngine::Idle; }, kWaitLimit));
    progress.Reset();
    instrument->PlugIn();
    ASSERT_TRUE(WaitForIdleAndEnabled());
    EXPECT_EQ("status: Your current OS is v1.07, build 340.", progress.Last());
    EXPECT_FALSE(progress.Saw(kSuccess));
}

INSTANTIATE_TEST_SUITE_P(Phases, UsbUnplug,
                         testing::Values(UnplugCase{"erasing", "no-ui,unplug=11"},
                                         UnplugCase{"sending", "no-ui,unplug=16"}),
                         [](const testing::TestParamInfo<UnplugCase>& info) { return info.param.name; });

TEST_F(UsbUpdateTest, AnInstrumentHeldByAnotherProgramIsDeniedAfterOneRetry)
{
    Start("busy", false);
    UsbTest::CEventLog head;
    factory->AddListener(&head);
    instrument->PlugIn();
    ASSERT_TRUE(WaitForOwner("access denied 0: Access denied"));
    TestSupport::RunEventLoopFor(700ms);
    const std::string busy = "device busy 0: Device already opened by another application";
    EXPECT_EQ(1u, head.Count(busy));
    EXPECT_EQ(1u, owner.Count("access denied 0: Access denied"));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(progress.enabled);
    factory->RemoveListener(&head);
}

TEST_F(UsbUpdateTest, ACorruptedReplyIsACRCErrorForEveryProtocol)
{
    Start("crc=1", false);
    TestSupport::RecordingProtocol display(port.get(), 6, 1);
    instrument->PlugIn();
    ASSERT_TRUE(WaitForOwner("port error Message CRC error"));
    ASSERT_TRUE(WaitForState(CUpdateEngine::Stopped));
    EXPECT_EQ((std::vector<std::string>{"connect", "error 2/0"}), display.log);
    EXPECT_EQ("message: CtrlProtocol::OnError 2 (Message CRC error)", progress.Last());
}

TEST_F(UsbUpdateTest, IdentificationReadsTheProgramTheInstrumentRuns)
{
    Start("", false);
    instrument->StartIn(Sim::ModeUpdate);
    instrument->PlugIn();
    ASSERT_TRUE(WaitForOwner("port opened Tessaly"));
    const Dromund::USB::CUSBDeviceInfo* info = port->GetDeviceInfo();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(Sim::ModeUpdate, info->GetFirmwareKind());
    EXPECT_EQ(104, info->GetVendorValue4());
    EXPECT_EQ(77, info->GetVendorValue5());
    EXPECT_EQ(3, info->GetHardwareRevision());
    EXPECT_EQ(49152u, info->GetBufferSize());
    EXPECT_EQ(49152u, port->GetMaxMessageSize());
    EXPECT_EQ("Korvel", info->GetManufacturer());
}
