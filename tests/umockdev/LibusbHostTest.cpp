/*
 * Drives the libusb host against emulated devices, from listing and opening through control, bulk
 * and interrupt transfers to unplugging and refused access. The parameterised cases run once with
 * hotplug notices and once without, and both runs must give the same results. Each case plugs in
 * an echoing device, starts the host and reaches the device by its interface path, so a bulk write
 * supplies the data for the next bulk read. Asynchronous reads and writes return kPending and
 * finish through an event.
 */
#include "HostFixture.h"
#include "tests/support/WithoutFileOverride.h"

#include "platform/threads/Event.h"
#include "platform/threads/Transfer.h"
#include "usb/identification/SupportedDrivers.h"

#include "tests/unit/usb/SimInstruments.h"

#include <cerrno>

using namespace Platform::USB;
using namespace UmockdevTest;
using Paths = std::vector<std::string>;

namespace {

const std::string kWinUSBClass = Dromund::USB::WinUSBInterfaceClass().ToString();

// A failed listing is recorded as a test failure, and whatever was collected is still returned, so
// callers compare the result directly.
Paths List(IUSBHost& host, const std::string& interfaceClass = kWinUSBClass)
{
    Paths paths;
    EXPECT_EQ(0, host.ListInterfaces(interfaceClass, &paths));
    return paths;
}

// The caller keeps the device file beside the returned handle. A failed open leaves the result
// null without ending the test, so callers assert on it before use.
std::unique_ptr<IWinUSBHandle> OpenWinUSB(IUSBHost& host, const std::string& path, std::unique_ptr<IDeviceFile>* file)
{
    std::unique_ptr<IWinUSBHandle> winusb;
    EXPECT_EQ(0, host.Open(path, OpenAccess::ReadWrite, file));
    if (*file) {
        EXPECT_EQ(0, (*file)->OpenWinUSB(&winusb));
    }
    return winusb;
}

struct Finished {
    size_t bytes = 0;
    // Starts as a failure, so that a result nobody filled in does not pass for success.
    int error = -1;
};

Finished WaitFinished(Platform::CTransfer& transfer, Platform::CEvent& event)
{
    Finished result;
    EXPECT_TRUE(event.Wait(2s)) << "the transfer's event was not signalled";
    transfer.GetResult(true, &result.bytes, &result.error);
    return result;
}

// Every host test with and without hotplug notices: without them each list
// and open starts libusb afresh, and an open device's transfers finish on
// the event thread of the context it was opened through.
class EveryHost : public HostTest, public ::testing::WithParamInterface<bool> {
protected:
    // Hides the fixture's own StartHost, so that a parameterised case cannot start the host
    // without its parameter.
    void StartHost() { HostTest::StartHost(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Notices, EveryHost, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "WithHotplugNotices" : "WithoutHotplugNotices";
});

TEST_P(EveryHost, ListsTheVendorSpecificInterfacesOfOurDevicesOnly)
{
    // Three devices are plugged in and one may be listed: port 3 differs from ours only in its
    // vendor ID, port 4 only in its interface class.
    CEmulatedBus::Plugged ours = PlugEchoingInstrument(bus, 2);
    Sim::SimDeviceIdentity otherMaker = UsbTest::InstrumentIdentity();
    otherMaker.vendorId = 0x1234;
    PlugEchoingInstrument(bus, 3, UsbTest::MakeInstrument(otherMaker));
    EmulatedDescriptors audio = DescriptorsOf(UsbTest::InstrumentIdentity());
    audio.interfaceClass = 1;  // a class-compliant interface belongs to a kernel driver
    bus.Plug(4, audio, nullptr);
    StartHost();

    EXPECT_EQ(Paths({ours.InterfacePath()}), List(*host));
    // The port and the device address are both part of the path, so a device replugged into the
    // same port gets another one.
    EXPECT_EQ("usb:1-2:" + std::to_string(ours.address) + ":0", ours.InterfacePath());
    // The rows from 1 on hold the legacy drivers' interface classes, and each of them must list
    // nothing.
    for (size_t row = 1; row < Dromund::USB::kSupportedDriverCount; ++row)
        EXPECT_TRUE(List(*host, Dromund::USB::SupportedDrivers()[row].interfaceClass.ToString()).empty())
            << "no legacy drivers on Linux";
}

TEST_P(EveryHost, OpenClaimsTheInterfaceExclusivelyAndAsksEndpointZero)
{
    CEmulatedBus::Plugged device = PlugEchoingInstrument(bus, 2);
    StartHost();
    std::unique_ptr<IDeviceFile> file;
    std::unique_ptr<IWinUSBHandle> winusb = OpenWinUSB(*host, device.InterfacePath(), &file);
    ASSERT_TRUE(winusb);
    // Read from the emulated node, so it shows that the claim reached the device and was not just
    // noted in the host.
    EXPECT_EQ(1u, device.node->ClaimedInterfaces());

    uint8_t answer[255] = {};
    size_t count = 0;
    // 18 bytes is the full length of a USB device descriptor.
    SetupPacket descriptor{kRequestTypeStandardToDevice, kRequestGetDescriptor, kDescriptorDevice, 0, 18};
    EXPECT_EQ(0, winusb->ControlTransfer(descriptor, answer, &count));
    EXPECT_EQ(18u, count);
    // The vendor ID is at offset 8 of the device descriptor, low byte first.
    EXPECT_EQ(Dromund::USB::kKorvelVendorId, answer[8] | answer[9] << 8);
    SetupPacket bufferSize{kRequestTypeVendorToDevice, 8, 0, 0, 4};
    EXPECT_EQ(0, winusb->ControlTransfer(bufferSize, answer, &count));
    EXPECT_EQ(4u, count);
    // The low two bytes, low byte first: 0xC000 is 49152, the buffer size the program's list
    // prints.
    EXPECT_EQ(0xC000, answer[0] | answer[1] << 8);
    SetupPacket unknown{kRequestTypeVendorToDevice, 7, 0, 0, 2};
    EXPECT_EQ(EPIPE, winusb->ControlTransfer(unknown, answer, &count)) << "an unknown request stalls";

    std::unique_ptr<IDeviceFile> second;
    // The first handle still holds the interface, so a second open is refused as busy, even within
    // the same process.
    EXPECT_EQ(EBUSY, host->Open(device.InterfacePath(), OpenAccess::ReadWrite, &second));
    // Both handles go before the claim is checked; the same path then opens again, which shows
    // that the refusal came from the claim alone.
    winusb.reset();
    file.reset();
    EXPECT_EQ(0u, device.node->ClaimedInterfaces());
    EXPECT_EQ(0, host->Open(device.InterfacePath(), OpenAccess::ReadWrite, &second));

    std::unique_ptr<IDeviceFile> nowhere;
    // A well-formed path to a device that is not there and a path of another form get the same
    // answer.
    EXPECT_EQ(ENOENT, host->Open("usb:1-9:99:0", OpenAccess::ReadWrite, &nowhere));
    EXPECT_EQ(ENOENT, host->Open("sim-usb:1-1:2:1.0", OpenAccess::ReadWrite, &nowhere));
}

TEST_P(EveryHost, PipesComeFromTheEndpointDescriptorsAndCarryFramesBothWays)
{
    CEmulatedBus::Plugged device = PlugEchoingInstrument(bus, 2);
    StartHost();
    std::unique_ptr<IDeviceFile> file;
    std::unique_ptr<IWinUSBHandle> winusb = OpenWinUSB(*host, device.InterfacePath(), &file);
    ASSERT_TRUE(winusb);
    InterfaceSettings settings;
    ASSERT_EQ(0, winusb->QueryInterfaceSettings(0, &settings));
    ASSERT_EQ(3, settings.endpointCount);
    std::vector<std::pair<PipeType, uint8_t>> pipes;
    for (uint8_t i = 0; i < settings.endpointCount; ++i) {
        PipeInfo pipe;
        ASSERT_EQ(0, winusb->QueryPipe(0, i, &pipe));
        pipes.push_back({pipe.type, pipe.pipeId});
    }
    // Bit 0x80 of a pipe ID marks the direction to the host, so 0x82 and 0x02 are the two
    // directions of endpoint number 2.
    EXPECT_EQ((std::vector<std::pair<PipeType, uint8_t>>{
                  {PipeType::Interrupt, 0x81}, {PipeType::Bulk, 0x82}, {PipeType::Bulk, 0x02}}),
              pipes);
    PipeInfo none;
    // Three endpoints have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(ENOENT, winusb->QueryPipe(0, 3, &none));

    // A write of whole packets ends with a zero-length packet only once the
    // policy is set.
    Platform::CEvent readEvent(Platform::CEvent::ResetMode::Manual);
    Platform::CEvent writeEvent(Platform::CEvent::ResetMode::Manual);
    Platform::CTransfer read;
    Platform::CTransfer write;
    // 512 bytes fill whole packets whether a bulk packet holds 64 or 512, so no short packet marks
    // the end of the write.
    std::vector<uint8_t> frame(512, 0x5A);
    std::vector<uint8_t> received(0xC000);
    size_t written = 0;
    ASSERT_EQ(0, winusb->WritePipeSync(0x02, frame.data(), frame.size(), &written));
    EXPECT_EQ(512u, written);
    ASSERT_EQ(0, winusb->SetPipePolicy(0x02, PipePolicy::ShortPacketTerminate, true));
    // The policy concerns the end of a write, so the IN pipe refuses it.
    EXPECT_EQ(EINVAL, winusb->SetPipePolicy(0x82, PipePolicy::ShortPacketTerminate, true));

    read.Reset(&readEvent);
    ASSERT_EQ(kPending, winusb->ReadPipe(0x82, received.data(), received.size(), read));
    Finished first = WaitFinished(read, readEvent);
    EXPECT_EQ(0, first.error);
    EXPECT_EQ(512u, first.bytes) << "the echo of the synchronous write";

    // A changed first byte tells this frame's echo from the first one, which was 0x5A throughout.
    frame[0] = 0xA5;
    write.Reset(&writeEvent);
    ASSERT_EQ(kPending, winusb->WritePipe(0x02, frame.data(), frame.size(), write));
    Finished sent = WaitFinished(write, writeEvent);
    EXPECT_EQ(0, sent.error);
    EXPECT_EQ(512u, sent.bytes);
    // A manual-reset event stays signalled after a wait; it is cleared so that the next wait sees
    // only the second read finish.
    readEvent.Reset();
    read.Reset(&readEvent);
    ASSERT_EQ(kPending, winusb->ReadPipe(0x82, received.data(), received.size(), read));
    Finished echoed = WaitFinished(read, readEvent);
    EXPECT_EQ(512u, echoed.bytes);
    EXPECT_EQ(0xA5, received[0]);

    // One entry for each write: the zero-length packet shows as a flag on its write and adds
    // neither an entry nor to the length.
    std::vector<CUsbfsNode::BulkOut> log = device.node->BulkOutLog();
    ASSERT_EQ(2u, log.size());
    EXPECT_FALSE(log[0].zeroPacket);
    EXPECT_TRUE(log[1].zeroPacket);
    EXPECT_EQ(512u, log[1].length);

    // Interrupt data, and an abort that ends a waiting read as cancelled.
    Platform::CEvent interruptEvent(Platform::CEvent::ResetMode::Manual);
    Platform::CTransfer interrupt;
    uint8_t interruptBuffer[16] = {};
    interrupt.Reset(&interruptEvent);
    ASSERT_EQ(kPending, winusb->ReadPipe(0x81, interruptBuffer, sizeof interruptBuffer, interrupt));
    // Queued only once the read is pending, so the data has to complete a waiting transfer; 3
    // bytes end it although the buffer holds 16.
    device.node->QueueInterrupt({1, 2, 3});
    Finished interruptData = WaitFinished(interrupt, interruptEvent);
    EXPECT_EQ(3u, interruptData.bytes);
    EXPECT_EQ(3, interruptBuffer[2]);

    readEvent.Reset();
    read.Reset(&readEvent);
    // Both echoes have been read by now, so nothing but the abort can finish this read.
    ASSERT_EQ(kPending, winusb->ReadPipe(0x82, received.data(), received.size(), read));
    EXPECT_EQ(0, winusb->AbortPipe(0x82));
    size_t bytes = 0;
    int error = 0;
    ASSERT_TRUE(read.GetResult(false, &bytes, &error)) << "finished by the time the abort returns";
    EXPECT_EQ(ECANCELED, error);
}

TEST_P(EveryHost, UnplugAndReplugAreNoticedAndTheDeviceComesBackUnderANewPath)
{
    CEmulatedBus::Plugged device = PlugEchoingInstrument(bus, 2);
    StartHost();
    CNoticeCounter notices;
    host->SetDeviceNoticeSink(&notices);
    std::unique_ptr<IDeviceFile> file;
    std::unique_ptr<IWinUSBHandle> winusb = OpenWinUSB(*host, device.InterfacePath(), &file);
    ASSERT_TRUE(winusb);
    Platform::CEvent readEvent(Platform::CEvent::ResetMode::Manual);
    Platform::CTransfer read;
    std::vector<uint8_t> received(0xC000);
    // Left pending across the unplug: a waiting read must end with ENODEV and not hang.
    read.Reset(&readEvent);
    ASSERT_EQ(kPending, winusb->ReadPipe(0x82, received.data(), received.size(), read));

    bus.Unplug(device);
    EXPECT_TRUE(WaitUntil([&] { return notices.count >= 1; }));
    EXPECT_EQ(ENODEV, WaitFinished(read, readEvent).error);
    EXPECT_TRUE(List(*host).empty());
    size_t written = 0;
    // Only failure is required here, not a particular error code.
    EXPECT_NE(0, winusb->WritePipeSync(0x02, received.data(), 18, &written));
    winusb.reset();
    file.reset();
    std::unique_ptr<IDeviceFile> gone;
    // The old path stays dead for good, since it names an address that the next plug-in does not
    // reuse.
    EXPECT_EQ(ENOENT, host->Open(device.InterfacePath(), OpenAccess::ReadWrite, &gone));

    CEmulatedBus::Plugged again = PlugEchoingInstrument(bus, 2);
    EXPECT_TRUE(WaitUntil([&] { return notices.count >= 2; }));
    EXPECT_NE(device.InterfacePath(), again.InterfacePath());
    EXPECT_EQ(Paths({again.InterfacePath()}), List(*host));

    // The counter is local while the host belongs to the fixture and outlives it, so the sink is
    // cleared before the counter goes.
    host->SetDeviceNoticeSink(nullptr);
    int before = notices.count;
    bus.Unplug(again);
    // With no sink there is no notice to wait for, so the list itself is polled until the device
    // has left it.
    EXPECT_TRUE(WaitUntil([&] { return List(*host).empty(); }));
    EXPECT_EQ(before, notices.count) << "a cleared sink is not called";
}

TEST_P(EveryHost, ANodeTheUserMayNotOpenIsAPermissionErrorNotABusyDevice)
{
    CEmulatedBus::Plugged device = PlugEchoingInstrument(bus, 2);
    StartHost();
    // Denied only after the host has started, so the refusal is met at the open.
    bus.DenyPermission(device, true);
    std::unique_ptr<IDeviceFile> file;
    {
        // Root passes file permission checks, so a test run as root would open the node; this
        // block makes it meet the denial as a user does.
        TestSupport::CWithoutFileOverride asAUser;
        EXPECT_EQ(EACCES, host->Open(device.InterfacePath(), OpenAccess::ReadWrite, &file));
    }
    bus.DenyPermission(device, false);
    // The same path opens once access is back, so the refused attempt left nothing claimed.
    EXPECT_EQ(0, host->Open(device.InterfacePath(), OpenAccess::ReadWrite, &file));
}

// Without udevd nothing tells libusb that a device went, and the list of a
// context started before still holds it; one started now does not.
TEST_F(HostTest, WithoutHotplugNoticesADevicePulledOutUnannouncedIsGoneFromTheList)
{
    CEmulatedBus::Plugged device = PlugEchoingInstrument(bus, 2);
    StartHost(false);
    // The device must be listed once first, or the empty list after the pull would prove nothing.
    ASSERT_EQ(Paths({device.InterfacePath()}), List(*host));
    bus.UnplugUnannounced(device);
    EXPECT_TRUE(List(*host).empty());
    std::unique_ptr<IDeviceFile> gone;
    EXPECT_EQ(ENOENT, host->Open(device.InterfacePath(), OpenAccess::ReadWrite, &gone));

    CEmulatedBus::Plugged again = PlugEchoingInstrument(bus, 2);
    EXPECT_EQ(Paths({again.InterfacePath()}), List(*host)) << "at once, without waiting for libusb's hotplug thread";
    std::unique_ptr<IDeviceFile> file;
    EXPECT_TRUE(OpenWinUSB(*host, again.InterfacePath(), &file));
}

}  // namespace
