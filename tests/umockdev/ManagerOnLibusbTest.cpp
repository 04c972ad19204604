/*
 * Runs the USB manager over the libusb host and emulated devices, from identification and port
 * traffic to reboot, unplug, refused access and system sleep. What the manager reports is
 * collected in two logs: the factory log gets a line as a slot is added, removed or fails, and the
 * stream log gets the reads, writes and closings of an open port. Devices are found by an explicit
 * Rescan or through hotplug, and later reports need the wx event loop, which WaitFor runs. A port
 * is opened by slot number, and the slot can be given to another device after a removal.
 */
#include "EmulatedInstrument.h"
#include "HostFixture.h"
#include "tests/support/WithoutFileOverride.h"

#include "platform/power/LogindPowerNotices.h"
#include "platform/power/NoPowerNotices.h"
#include "sim/bus/SimBus.h"
#include "usb/identification/DeviceIdentification.h"
#include "usb/identification/SupportedDrivers.h"
#include "usb/manager/USBMan.h"

#include "tests/support/MockLogind.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ThrownBy.h"
#include "tests/support/WxEventLoop.h"
#include "tests/unit/usb/SimInstruments.h"

#include <cerrno>

using namespace Dromund::USB;
using namespace UmockdevTest;
using Lines = std::vector<std::string>;

namespace {

// The USB manager over the libusb host, in front of emulated devices.
class ManagerOnLibusb : public HostTest {
protected:
    // The event loop that WaitFor runs needs wx, so it is started before a manager can exist.
    ManagerOnLibusb() { TestSupport::StartWx(); }

    void StartManager()
    {
        StartHost();
        manager = std::make_unique<CUSBMan>(&factory, 20, *host, power);
    }

    // Unlike WaitUntil, which sleeps between its checks, this runs the event loop while it waits;
    // the manager's reports would otherwise not arrive.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s)
    {
        return TestSupport::RunEventLoopUntil(done, limit);
    }

    Platform::CNoPowerNotices power;
    UsbTest::CFactoryLog factory;
    // Declared last and so destroyed first, before the factory and power source it was given and
    // before the host in the base class.
    std::unique_ptr<CUSBMan> manager;
};

// The same manager told of the system's sleep by logind, which
// python3-dbusmock plays on a private bus.
class ManagerOnLibusbWithLogind : public ManagerOnLibusb {
protected:
    // The manager lets go of the power source before it goes.
    ~ManagerOnLibusbWithLogind() override { manager.reset(); }

    void StartManagerWithLogind()
    {
        StartHost();
        manager = std::make_unique<CUSBMan>(&factory, 20, *host, logindPower);
        // D-Bus does not keep signals for late listeners, so a sleep signal sent before this state
        // is reached would be lost.
        ASSERT_TRUE(UmockdevTest::WaitUntil(
            [&] { return logindPower.GetState() == Platform::CLogindPowerNotices::State::Listening; }, 5s));
    }

    // The order of these three members matters: the mock must run to have an address, the
    // environment must carry that address, and then the power notices can be built on the private
    // bus. They are destroyed in reverse.
    TestSupport::MockLogind logind;
    TestSupport::ScopedEnvironment systemBus{"DBUS_SYSTEM_BUS_ADDRESS", logind.Address()};
    Platform::CLogindPowerNotices logindPower;
};

// A version query of the control protocol, which the instrument answers.
const std::vector<uint8_t> kVersionQuery =
    UsbTest::Bytes({0, 0, 0, 0x12, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0x47, 0xD3});

// Every field identification fills, as one line each.
Lines Fields(const CUSBDeviceInfo& info)
{
    // Named lines instead of a plain comparison, so that a failed test shows which value differs.
    return {"vendor " + std::to_string(info.GetVendorId()),
            "product " + std::to_string(info.GetProductId()),
            "manufacturer " + info.GetManufacturer(),
            "description " + info.GetDescription(),
            "serial " + info.GetSerialNumber(),
            "interface type " + info.GetInterfaceType(),
            "vendor string " + info.GetVendorString(),
            "function " + std::to_string(info.GetInterfaceFunction()),
            "interface " + std::to_string(info.GetInterfaceNumber()),
            "values " + std::to_string(info.GetVendorValue0()) + " " + std::to_string(info.GetHardwareRevision()) +
                " " + std::to_string(info.GetFirmwareKind()) + " " + std::to_string(info.GetBuildKind()) + " " +
                std::to_string(info.GetVendorValue4()) + " " + std::to_string(info.GetVendorValue5()),
            "buffer " + std::to_string(info.GetBufferSize()),
            "event channel " + std::to_string(info.HasEventChannel()),
            "limited " + std::to_string(info.IsLimitedDriver())};
}

TEST_F(ManagerOnLibusb, IdentificationGivesTheSameRecordAsTheSimulatedBus)
{
    // One model serves both buses, so a difference between the records can only come from the way
    // they were read.
    auto model = UsbTest::MakeInstrument();
    PlugEchoingInstrument(bus, 2, model);
    StartManager();
    manager->Rescan();
    ASSERT_EQ(Lines({"added 0"}), factory.Lines());

    Sim::CSimBus simulated;
    UsbTest::PluggedDevice same = UsbTest::PlugWinUSB(simulated, model);
    CUSBDeviceInfo expected(0);
    UsbTest::CFactoryLog unused;
    // Identification is run here without a manager, straight on the simulated bus, to get the
    // record to compare with.
    ASSERT_EQ(Identified, QueryDeviceCapabilities(simulated, unused, same.path, WinUSBInterfaceClass(), expected));
    EXPECT_EQ(Fields(expected), Fields(*manager->GetDeviceInfo(0)));
    EXPECT_EQ("Aurin Tessaly", manager->GetDeviceInfo(0)->GetDescription());
}

TEST_F(ManagerOnLibusb, FramesGoToTheInstrumentAndItsRepliesComeBack)
{
    // The manager runs before the instrument is plugged, so without a Rescan the device has to be
    // found through its arrival.
    StartManager();
    CEmulatedInstrument instrument(bus, 2);
    instrument.PlugIn();
    ASSERT_TRUE(WaitFor([&] { return factory.Lines() == Lines({"added 0"}); })) << "found through hotplug";
    EXPECT_EQ(instrument.Path(), "usb:1-2:2:0");

    UsbTest::CStreamLog stream;
    manager->OpenPort(0, &stream);
    // A version query of the control protocol.
    const std::vector<uint8_t> query = UsbTest::Bytes({0, 0, 0, 0x12, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0x47, 0xD3});
    int32_t sequence = manager->WriteAsync(0, query.data(), query.size(), 42);
    // The write's completion and the reply may come in either order, so both are awaited before
    // either is looked at.
    ASSERT_TRUE(WaitFor([&] { return !stream.Reads().empty() && !stream.Writes().empty(); }));
    // The number returned by WriteAsync and the caller's own value, 42, both come back with the
    // completion, which lets a caller match it to its write.
    EXPECT_EQ(sequence, stream.Writes()[0].sequence);
    EXPECT_EQ(42u, stream.Writes()[0].userValue);
    EXPECT_EQ(query.size(), stream.Writes()[0].bytesWritten);
    const std::vector<uint8_t> reply = stream.Reads()[0].bytes;
    ASSERT_GE(reply.size(), 18u);
    EXPECT_EQ(7, reply[7]) << "a control protocol reply";

    // The read is re-armed: a second query gets a second reply.
    manager->WriteAsync(0, query.data(), query.size(), 43);
    ASSERT_TRUE(WaitFor([&] { return stream.Reads().size() == 2; }));
    manager->ClosePort(0);
    EXPECT_FALSE(manager->IsPortOpen(0));
    // Closing by the caller is not reported to the stream. The tests where the device goes away
    // expect a count of 1.
    EXPECT_EQ(0, stream.ClosedCount());
}

TEST_F(ManagerOnLibusb, AnInstrumentRebootsAsRemovalAndArrivalUnderANewAddress)
{
    StartManager();
    CEmulatedInstrument instrument(bus, 2);
    instrument.PlugIn();
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 1; }));
    std::string before = instrument.Path();
    UsbTest::CStreamLog stream;
    manager->OpenPort(0, &stream);

    instrument.Reboot(Sim::ModeUpdate);
    // Waits for the number of lines and compares the text afterwards, so a wrong order is printed
    // instead of ending as a timeout.
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 3; }));
    // The slot is freed before the instrument returns, which is why it gets number 0 again.
    EXPECT_EQ(Lines({"added 0", "removed 0", "added 0"}), factory.Lines());
    EXPECT_EQ(1, stream.ClosedCount());
    EXPECT_NE(before, instrument.Path());
    // The record must be read anew for the returned device: the mode given to Reboot shows up as
    // its firmware kind.
    EXPECT_EQ(Sim::ModeUpdate, manager->GetDeviceInfo(0)->GetFirmwareKind());
}

TEST_F(ManagerOnLibusb, UnplugDuringATransferClosesTheSlotAndReportsItRemoved)
{
    CEmulatedBus::Plugged device = PlugEchoingInstrument(bus, 2);
    StartManager();
    // The device was there before the manager, so it is looked for explicitly.
    manager->Rescan();
    UsbTest::CStreamLog stream;
    manager->OpenPort(0, &stream);

    bus.Unplug(device);
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 2; }));
    EXPECT_EQ(Lines({"added 0", "removed 0"}), factory.Lines());
    EXPECT_EQ(1, stream.ClosedCount());
    EXPECT_FALSE(manager->HasDevice(0));
    EXPECT_TRUE(stream.Reads().empty()) << "the failed read is not delivered";
    // The interface must be forgotten along with the slot, not just closed.
    EXPECT_EQ(0, manager->GetKnownInterfaceCount());
}

TEST_F(ManagerOnLibusb, AnInterfaceClaimedByAnotherProgramIsAccessDenied)
{
    CEmulatedBus::Plugged device = PlugEchoingInstrument(bus, 2);
    StartManager();
    manager->Rescan();
    ASSERT_EQ(Lines({"added 0"}), factory.Lines());

    std::unique_ptr<Platform::USB::IDeviceFile> otherProgram;
    // The test's own handle plays the other program: the claim it holds refuses the manager's open
    // just the same.
    ASSERT_EQ(0, host->Open(device.InterfacePath(), Platform::USB::OpenAccess::ReadWrite, &otherProgram));
    UsbTest::CStreamLog stream;
    EXPECT_EQ(ResultDeviceBusy, TestSupport::ThrownBy([&] { manager->OpenPort(0, &stream); }).code)
        << "opened a device another program holds";
    // The line gives the slot, then the result code and the errno; with Linux's EBUSY of 16 it
    // ends in 2/16.
    EXPECT_EQ("device error 0: 2/" + std::to_string(EBUSY), factory.Lines().back());
    EXPECT_TRUE(manager->GetDeviceInfo(0)->IsInUse());

    // Letting go of the claim is enough: the slot was kept through the failure and opens without a
    // new scan.
    otherProgram.reset();
    manager->OpenPort(0, &stream);
    EXPECT_TRUE(manager->IsPortOpen(0));
    manager->ClosePort(0);
}

TEST_F(ManagerOnLibusb, APermissionErrorIsRetriedThenReportedOnce)
{
    StartManager();
    // Held for the rest of the test, because the manager opens the device from the event loop at
    // times the test does not choose.
    TestSupport::CWithoutFileOverride asAUser;
    CEmulatedBus::Plugged late = PlugEchoingInstrument(bus, 2);
    bus.DenyPermission(late, true);
    // Longer than the usual limit, since the retries have to run out before the error is reported.
    ASSERT_TRUE(WaitFor([&] { return !factory.Lines().empty(); }, 4s));
    EXPECT_EQ(Lines({"error 1/" + std::to_string(EACCES)}), factory.Lines());
    EXPECT_EQ("Unable to open device: Permission denied", CUSBMan::ResultText({1, EACCES}));
    // The loop goes on for another half second to show that the report is not repeated.
    TestSupport::RunEventLoopFor(500ms);
    EXPECT_EQ(1u, factory.Lines().size());

    // A device whose permission is set shortly after its arrival is found.
    CEmulatedBus::Plugged granted = PlugEchoingInstrument(bus, 3);
    bus.DenyPermission(granted, true);
    // The manager meets the refusal for 600 ms, which must be shorter than its retries last.
    TestSupport::RunEventLoopFor(600ms);
    bus.DenyPermission(granted, false);
    // Two lines in total, the first device's error and this arrival, mean that the second device's
    // early refusals were not reported.
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 2; }));
    EXPECT_EQ("added 0", factory.Lines().back());
}

TEST_F(ManagerOnLibusb, AWriteTheDeviceDoesNotTakeFailsAfterFiveSecondsAndTheNextOneGoesOut)
{
    CEmulatedBus::Plugged device = PlugEchoingInstrument(bus, 2);
    StartManager();
    manager->Rescan();
    UsbTest::CStreamLog stream;
    manager->OpenPort(0, &stream);

    // Holds back one bulk OUT transfer, so the first write hangs and the second can pass once the
    // first has given up.
    device.node->HoldBulkOut(1);
    manager->WriteAsync(0, kVersionQuery.data(), kVersionQuery.size(), 1);
    auto start = std::chrono::steady_clock::now();
    manager->WriteAsync(0, kVersionQuery.data(), kVersionQuery.size(), 2);
    auto waited = std::chrono::steady_clock::now() - start;
    // The clock starts after the first write was sent, so slightly under five seconds may be left;
    // hence the bound of 4500 ms.
    EXPECT_GE(waited, 4500ms) << "the second write waits for the first";
    EXPECT_LT(waited, 7000ms) << "but not beyond the first one's limit";
    // The first write's failure is already logged here, although the event loop has not run since
    // the write.
    ASSERT_FALSE(stream.Writes().empty());
    EXPECT_EQ(USBResult({ResultWriteFailed, ETIMEDOUT}), stream.Writes()[0].result);
    EXPECT_EQ(1u, stream.Writes()[0].userValue);

    ASSERT_TRUE(WaitFor([&] { return stream.Writes().size() == 2 && !stream.Reads().empty(); }));
    EXPECT_EQ(USBResult({ResultSuccess, 0}), stream.Writes()[1].result);
    EXPECT_EQ(7, stream.Reads()[0].bytes.at(7)) << "the instrument answered the second query";
    manager->ClosePort(0);
}

TEST_F(ManagerOnLibusbWithLogind, ASleepClosesTheInstrumentAndTheWakeUpFindsItAgain)
{
    StartManagerWithLogind();
    CEmulatedInstrument instrument(bus, 2);
    instrument.PlugIn();
    ASSERT_TRUE(WaitFor([&] { return factory.Lines() == Lines({"added 0"}); }));
    UsbTest::CStreamLog stream;
    manager->OpenPort(0, &stream);

    // True announces the sleep and false the wake-up. The instrument stays plugged in throughout,
    // so the removal is the manager's own doing.
    logind.EmitPrepareForSleep(true);
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 2; }));
    EXPECT_EQ(Lines({"added 0", "removed 0"}), factory.Lines());
    EXPECT_EQ(1, stream.ClosedCount());
    EXPECT_FALSE(manager->HasDevice(0));

    logind.EmitPrepareForSleep(false);
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 3; }));
    EXPECT_EQ("added 0", factory.Lines().back()) << "found again by the scans after the wake-up";
    EXPECT_EQ(CUSBMan::ScanPostResume, manager->GetScanMode());
    // A fresh log, so that an old reply cannot pass for the answer after the wake-up.
    UsbTest::CStreamLog afterWakeUp;
    manager->OpenPort(0, &afterWakeUp);
    manager->WriteAsync(0, kVersionQuery.data(), kVersionQuery.size(), 0);
    ASSERT_TRUE(WaitFor([&] { return !afterWakeUp.Reads().empty(); })) << "and it answers";
    manager->ClosePort(0);
}

}  // namespace
