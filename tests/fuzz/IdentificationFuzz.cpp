// Arbitrary bytes as a device on the simulated bus: the driver class it
// sits under, how opening it fails, its interface and endpoints, the legacy
// driver's name, and the answers, one after the other, to whatever the host
// asks on endpoint 0 (device and string descriptors, vendor requests). The
// manager finds it, identifies it and, when it announces it, opens it as
// the program's port would; then the device is unplugged, which must leave
// the manager as it was. A device the
// manager announces must be one the program can talk to:
// - its texts are whole UTF-8 without control characters;
// - on the WinUSB generation its IDs are those of a whole device
//   descriptor (whose length and type bytes say so), its maker and name are
//   not empty and came from string descriptors (type byte 3), and its buffer
//   size can carry a frame the host can read (18 to 49,152 bytes).
//
// Input: flags (1): bits 0-2 the driver row (modulo the table), bits 3-4
// the open error (none, EBUSY, EACCES, ENOENT), bit 5 the legacy name query
// fails; interface number (1); endpoint count (1, modulo 8), each endpoint
// as address (1), attributes (1, bits 0-1 the type), packet size (2,
// little-endian); legacy driver name: length (1, modulo 32) and bytes; then
// answers until the input ends, each: result (1: 0 answers, 1 stalls,
// 2 times out, 3 the device is gone), length (1), data. A request asked
// after the last answer stalls.
#include "CleanText.h"
#include "FuzzInput.h"

#include "protocol/port/PortUSBBase.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/SimDevice.h"
#include "usb/identification/SupportedDrivers.h"
#include "usb/manager/DeviceSlot.h"
#include "usb/manager/USBMan.h"
#include "usb/port/FactoryCallback.h"
#include "usb/streams/StreamCallback.h"

#include "tests/support/WxEventLoop.h"

#include <wx/app.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace Platform::USB;
using FuzzTest::CFuzzInput;
using FuzzTest::IsCleanText;
using FuzzTest::Require;

struct Answer {
    int error = 0;
    std::vector<uint8_t> data;
};

// A device whose answers on endpoint 0 are the input's, in the order the
// host asks; it remembers the device descriptor, the string descriptors and
// request 8's answer it gave, so that the host's record can be checked
// against them.
class CFuzzedDevice : public Sim::ISimDeviceBehaviour {
public:
    CFuzzedDevice(Sim::SimDeviceIdentity identity, std::vector<Answer> answers)
        : identity(std::move(identity)), answers(std::move(answers))
    {
    }

    const Sim::SimDeviceIdentity& Identity() const override { return identity; }

    int Control(const SetupPacket& setup, std::vector<uint8_t>* answer) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (next >= answers.size())
            return EPIPE;
        const Answer& given = answers[next++];
        if (given.error != 0)
            return given.error;
        *answer = given.data;
        answer->resize(std::min<size_t>(answer->size(), setup.length));
        if (setup.requestType == kRequestTypeStandardToDevice && setup.value == kDescriptorDevice)
            deviceDescriptor = *answer;
        if (setup.requestType == kRequestTypeStandardToDevice && (setup.value & 0xFF00) == kDescriptorString)
            stringDescriptors.push_back(*answer);
        if (setup.requestType == kRequestTypeVendorToDevice && setup.request == 8)
            bufferSizeAnswer = *answer;
        return 0;
    }

    void OnBulkOut(Sim::CSimDevice&, const uint8_t*, size_t) override {}

    std::vector<uint8_t> DeviceDescriptor() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return deviceDescriptor;
    }
    // The string descriptors given, in the order they were asked.
    std::vector<std::vector<uint8_t>> StringDescriptors() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return stringDescriptors;
    }
    std::vector<uint8_t> BufferSizeAnswer() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return bufferSizeAnswer;
    }

private:
    const Sim::SimDeviceIdentity identity;
    const std::vector<Answer> answers;
    mutable std::mutex lock;
    size_t next = 0;
    std::vector<uint8_t> deviceDescriptor;
    std::vector<std::vector<uint8_t>> stringDescriptors;
    std::vector<uint8_t> bufferSizeAnswer;
};

class CAnnouncements : public Dromund::USB::IFactoryCallback {
public:
    void OnDeviceAdded(uint8_t slot) override { added.push_back(slot); }
    void OnDeviceRemoved(uint8_t) override {}
    void OnDeviceError(uint8_t, Dromund::USB::USBResult) override {}
    void OnError(Dromund::USB::USBResult) override {}

    std::vector<uint8_t> added;
};

class CQuietStream : public Dromund::USB::IStreamCallback {
public:
    void OnInterruptData(Dromund::USB::USBResult, const uint8_t*, size_t) override {}
    void OnReadData(Dromund::USB::USBResult, const uint8_t*, size_t) override {}
    void OnWriteDone(Dromund::USB::USBResult, size_t, uint64_t, int32_t) override {}
    void OnStreamError(Dromund::USB::USBResult) override {}
    void OnClosed() override {}
};

void CheckAnnounced(const Dromund::USB::CUSBDeviceInfo& info, const CFuzzedDevice& device, bool winUSB)
{
    for (const std::string* text : {&info.GetManufacturer(), &info.GetDescription(), &info.GetSerialNumber(),
                                    &info.GetInterfaceType(), &info.GetVendorString()})
        Require(IsCleanText(*text), "an announced device's texts are clean UTF-8");
    if (!winUSB || info.IsLimitedDriver())
        return;
    const std::vector<uint8_t> descriptor = device.DeviceDescriptor();
    Require(descriptor.size() == kDeviceDescriptorSize && descriptor[0] == kDeviceDescriptorSize &&
                descriptor[1] == kDescriptorDevice >> 8,
            "announced after a whole device descriptor");
    Require(info.GetVendorId() == (descriptor[8] | descriptor[9] << 8) && info.GetVendorId() != 0,
            "the vendor ID is the descriptor's");
    Require(info.GetProductId() == (descriptor[10] | descriptor[11] << 8) && info.GetProductId() != 0,
            "the product ID is the descriptor's");
    Require(!info.GetManufacturer().empty() && !info.GetDescription().empty(), "an announced device is named");
    // The maker's and the name's are the first two strings asked.
    const std::vector<std::vector<uint8_t>> strings = device.StringDescriptors();
    Require(strings.size() >= 2, "its names were asked for");
    for (size_t i = 0; i < 2; ++i)
        Require(strings[i].size() >= 2 && strings[i][0] == strings[i].size() && strings[i].size() % 2 == 0 &&
                    strings[i][1] == kDescriptorString >> 8,
                "its names came from whole string descriptors");
    const std::vector<uint8_t> answer = device.BufferSizeAnswer();
    Require(answer.size() == 4 && info.GetBufferSize() == static_cast<uint32_t>(answer[0] | answer[1] << 8 |
                                                                                answer[2] << 16 | answer[3] << 24),
            "the buffer size is the device's answer");
    Require(info.GetBufferSize() >= Kappel::Port::CPortUSBBase::kMinFrameSize &&
                info.GetBufferSize() <= Dromund::USB::DeviceSlot::kBufferSize,
            "the buffer size carries a frame the host can read");
}

struct Device {
    size_t driverRow = 0;
    int openError = 0;
    int driverNameError = 0;
    std::string driverName;
    std::shared_ptr<CFuzzedDevice> model;
};

Device ReadDevice(CFuzzInput& input)
{
    static const int kOpenErrors[] = {0, EBUSY, EACCES, ENOENT};
    static const int kAnswerErrors[] = {0, EPIPE, ETIMEDOUT, ENODEV};
    Device device;
    const uint8_t flags = input.Byte();
    device.driverRow = (flags & 7) % Dromund::USB::kSupportedDriverCount;
    device.openError = kOpenErrors[(flags >> 3) & 3];
    device.driverNameError = (flags & 0x20) ? EIO : 0;

    Sim::SimDeviceIdentity identity;
    identity.interfaceNumber = input.Byte();
    for (int count = input.Byte() % 8; count > 0; --count) {
        PipeInfo pipe;
        pipe.pipeId = input.Byte();
        pipe.type = static_cast<PipeType>(input.Byte() & 3);
        pipe.maximumPacketSize = input.LittleEndianWord();
        identity.pipes.push_back(pipe);
    }
    const std::vector<uint8_t> name = input.Bytes(input.Byte() % 32);
    device.driverName.assign(name.begin(), name.end());

    std::vector<Answer> answers;
    while (!input.AtEnd()) {
        Answer answer;
        answer.error = kAnswerErrors[input.Byte() % 4];
        answer.data = input.Bytes(input.Byte());
        answers.push_back(std::move(answer));
    }
    device.model = std::make_shared<CFuzzedDevice>(std::move(identity), std::move(answers));
    return device;
}

// One bus and one manager for every input, as the program keeps them: a
// device plugged in and out again must leave the manager as it found it.
struct World {
    struct WxStarted {
        WxStarted() { TestSupport::StartWx(); }
    } wx;
    Sim::CSimBus bus;
    CAnnouncements announcements;
    Dromund::USB::CUSBMan manager{&announcements, 4, bus, bus};
};

// The manager's own notices (device changes, read re-arms) are handled as
// the event loop would.
void HandleNotices()
{
    wxAppConsole::GetInstance()->ProcessPendingEvents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    CFuzzInput input(data, size);
    Device device = ReadDevice(input);
    const Dromund::USB::SupportedDriver& driver = Dromund::USB::SupportedDrivers()[device.driverRow];
    const bool winUSB = driver.access == Dromund::USB::DriverAccess::WinUSB;

    auto simDevice = std::make_shared<Sim::CSimDevice>(
        device.model, winUSB ? Sim::SimDriverFamily::WinUSB : Sim::SimDriverFamily::Legacy, device.driverName);
    simDevice->SetOpenError(device.openError);
    simDevice->FailDriverName(device.driverNameError);
    world.announcements.added.clear();
    const std::string path = world.bus.Attach(driver.interfaceClass.ToString(), simDevice);
    HandleNotices();
    world.manager.Rescan();

    CQuietStream stream;
    for (uint8_t slot : world.announcements.added) {
        const Dromund::USB::CUSBDeviceInfo* info = world.manager.GetDeviceInfo(slot);
        Require(info != nullptr, "an announced device has its record");
        CheckAnnounced(*info, *device.model, winUSB);
        // Only the WinUSB generation exists on Linux; the legacy drivers'
        // opening waits for the device to settle, which a fuzzer cannot
        // afford on every input.
        if (!winUSB)
            continue;
        try {
            world.manager.OpenPort(slot, &stream);
        } catch (const Dromund::USB::XUSBException&) {
            Require(!world.manager.IsPortOpen(slot), "a failed open leaves the slot closed");
        }
    }
    world.bus.Detach(path);
    HandleNotices();
    world.manager.Rescan();
    HandleNotices();
    Require(world.manager.GetKnownInterfaceCount() == 0 && !world.manager.HasDevice(0),
            "an unplugged device leaves nothing behind in the manager");
    return 0;
}
