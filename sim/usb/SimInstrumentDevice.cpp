/*
 * Freezes a simulated instrument's state into what one USB attachment tells the host. The
 * constructor copies the identity into descriptors and the running mode, version and buffer size
 * into a table of vendor answers. Control replies from those copies alone, so a later change in
 * the instrument shows only in a device built after it. Bulk OUT data skips the tables and goes
 * straight to the sink.
 */
#include "SimInstrumentDevice.h"

#include <cerrno>

namespace Sim {

namespace {

using namespace Platform::USB;

constexpr uint8_t kInterruptPacketSize = 16;
constexpr uint16_t kBulkPacketSize = 512;

// Low byte first, with the bits above 16 cut off: 0x12345 becomes 0x45, 0x23.
std::vector<uint8_t> Word(uint32_t value)
{
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)};
}

std::vector<uint8_t> DoubleWord(uint32_t value)
{
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
            static_cast<uint8_t>((value >> 16) & 0xFF), static_cast<uint8_t>((value >> 24) & 0xFF)};
}

SimDeviceIdentity DescribeDevice(const SimIdentity& identity)
{
    SimDeviceIdentity device;
    device.vendorId = identity.vendorId;
    device.productId = identity.productId;
    device.manufacturer = identity.manufacturer;
    device.product = identity.product;
    device.serialNumber = identity.serialNumber;
    device.interfaceName = identity.product;
    device.interfaceNumber = 0;
    device.pipes = {{PipeType::Interrupt, CSimInstrumentDevice::kInterruptPipe, kInterruptPacketSize},
                    {PipeType::Bulk, CSimInstrumentDevice::kBulkInPipe, kBulkPacketSize},
                    {PipeType::Bulk, CSimInstrumentDevice::kBulkOutPipe, kBulkPacketSize}};
    return device;
}

bool IsVendorRequest(uint8_t requestType)
{
    return requestType == kRequestTypeVendorToDevice || requestType == kRequestTypeVendorToInterface;
}

}  // namespace

CSimInstrumentDevice::CSimInstrumentDevice(const CSimInstrument& instrument, FrameSink sink)
    : identity(DescribeDevice(instrument.Identity())), sink(std::move(sink))
{
    // Without answers every vendor request stalls: the device tells its
    // descriptors and strings, and nothing of what it runs.
    if (instrument.Settings().identifyFail)
        return;
    const SimIdentity& who = instrument.Identity();
    const SimProgramVersion running = instrument.RunningVersion();
    vendorAnswers = {
        {0, Word(who.vendorValue0)},
        {1, Word(who.hardwareRevision)},
        {2, Word(instrument.RunningMode())},
        {3, Word(who.buildKind)},
        {4, Word(running.version)},
        {5, Word(running.build)},
        {6, std::vector<uint8_t>(who.manufacturer.begin(), who.manufacturer.end())},
        {8, DoubleWord(instrument.ReportedBufferSize())},
        {9, Word(0)},  // the main interface
    };
}

int CSimInstrumentDevice::Control(const SetupPacket& setup, std::vector<uint8_t>* answer)
{
    // Descriptor requests are tried first; what that call leaves unanswered must be a vendor
    // request or it stalls with EPIPE.
    if (AnswerDescriptorRequest(identity, setup, answer))
        return 0;
    if (!IsVendorRequest(setup.requestType))
        return EPIPE;
    // The request number alone picks the answer. With identifyFail the table is empty, so each
    // lookup misses and stalls, while descriptors are still answered above.
    auto found = vendorAnswers.find(setup.request);
    if (found == vendorAnswers.end())
        return EPIPE;
    *answer = found->second;
    return 0;
}

void CSimInstrumentDevice::OnBulkOut(CSimDevice&, const uint8_t* data, size_t length)
{
    // The sink gets a copy of its own because it may queue the frame for another thread, to be
    // read after this call has returned.
    sink(std::vector<uint8_t>(data, data + length));
}

}  // namespace Sim
