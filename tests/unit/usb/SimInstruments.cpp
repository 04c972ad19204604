/*
 * Builds simulated USB instruments for tests and records what the listeners are told. A test makes
 * a scripted device, whose vendor answers are fixed here, and plugs it into a simulated bus, which
 * yields the interface path to go with the model and the device. The factory log turns each call
 * into one line of text. The stream log keeps reads, interrupts, writes and errors in separate
 * lists, so order is kept within a kind but not between kinds. Each log guards its state with one
 * mutex.
 */
#include "SimInstruments.h"

#include "usb/identification/SupportedDrivers.h"

namespace UsbTest {

using namespace Dromund::USB;
using Platform::USB::PipeInfo;
using Platform::USB::PipeType;

Sim::SimDeviceIdentity InstrumentIdentity()
{
    Sim::SimDeviceIdentity identity;
    identity.vendorId = kKorvelVendorId;
    identity.productId = 56;
    identity.manufacturer = kKorvelCompanyName;
    identity.product = "Aurin Tessaly";
    identity.serialNumber = "TS-0042";
    identity.interfaceName = "Tessaly Control";
    identity.pipes = {{PipeType::Interrupt, kInterruptPipe, 16},
                      {PipeType::Bulk, kBulkInPipe, 512},
                      {PipeType::Bulk, kBulkOutPipe, 512}};
    return identity;
}

// Numbers are answered low byte first: build 362 is 0x016A, given as 0x6A, 0x01, and the answer to
// request 8 is 0x0000C000, or 49,152.
std::shared_ptr<Sim::CScriptedDevice> MakeInstrument(Sim::SimDeviceIdentity identity)
{
    auto model = std::make_shared<Sim::CScriptedDevice>(std::move(identity));
    model->SetVendorAnswer(0, Bytes({0x11, 0x00}));
    model->SetVendorAnswer(1, Bytes({0x03, 0x00}));  // hardware revision 3
    model->SetVendorAnswer(2, Bytes({0x00, 0x00}));  // running its OS
    model->SetVendorAnswer(3, Bytes({0x01, 0x00}));  // debug build
    model->SetVendorAnswer(4, Bytes({108, 0x00}));   // version 108
    model->SetVendorAnswer(5, Bytes({0x6A, 0x01}));  // build 362
    model->SetVendorAnswer(8, Bytes({0x00, 0xC0, 0x00, 0x00}));
    return model;
}

std::shared_ptr<Sim::CScriptedDevice> MakeLegacyInstrument(uint16_t productId)
{
    Sim::SimDeviceIdentity identity = InstrumentIdentity();
    identity.productId = productId;
    identity.manufacturer = "K\xC3\xB6rvel";  // reaches the host as Latin-1
    identity.product = "Aurin Tessera";
    identity.interfaceNumber = 1;
    auto model = MakeInstrument(identity);
    // MakeInstrument has set the answers to requests 0 to 5 and 8, so these two extend that script
    // and replace nothing in it.
    model->SetVendorAnswer(9, Bytes({0x01, 0x00}));  // trace interface
    model->SetVendorAnswer(6, Bytes({'R', 'e', 'v', ' ', 'B'}));
    return model;
}

PluggedDevice PlugWinUSB(Sim::CSimBus& bus, std::shared_ptr<Sim::CScriptedDevice> model)
{
    // The model is copied into the device, not moved, because the result hands it out too.
    auto device = std::make_shared<Sim::CSimDevice>(model, Sim::SimDriverFamily::WinUSB);
    std::string path = bus.Attach(WinUSBInterfaceClass().ToString(), device);
    return {path, model, device};
}

// The row picks the interface class the device is attached under, so it must be a valid index into
// SupportedDrivers().
PluggedDevice PlugLegacy(Sim::CSimBus& bus, size_t tableRow, std::shared_ptr<Sim::CScriptedDevice> model,
                         const std::string& driverName)
{
    auto device = std::make_shared<Sim::CSimDevice>(model, Sim::SimDriverFamily::Legacy, driverName);
    std::string path = bus.Attach(SupportedDrivers()[tableRow].interfaceClass.ToString(), device);
    return {path, model, device};
}

// Each value keeps only its low 8 bits, so 0x1C0 would be stored as 0xC0.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int value : values)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

namespace {

std::string ResultString(USBResult result)
{
    return std::to_string(result.code) + "/" + std::to_string(result.systemError);
}

}  // namespace

void CFactoryLog::Add(std::string line)
{
    std::lock_guard<std::mutex> guard(lock);
    lines.push_back(std::move(line));
}

void CFactoryLog::OnDeviceAdded(uint8_t slot)
{
    // std::to_string promotes the uint8_t to int, so slot 0 is written as the digit 0 and not as a
    // character.
    Add("added " + std::to_string(slot));
}

void CFactoryLog::OnDeviceRemoved(uint8_t slot)
{
    Add("removed " + std::to_string(slot));
}

void CFactoryLog::OnDeviceError(uint8_t slot, USBResult result)
{
    Add("device error " + std::to_string(slot) + ": " + ResultString(result));
}

void CFactoryLog::OnDeviceNotIdentified(uint8_t slot)
{
    Add("not identified " + std::to_string(slot));
}

void CFactoryLog::OnError(USBResult result)
{
    Add("error " + ResultString(result));
}

// The copy is complete before the guard is released, so a test can walk it while further calls are
// being logged.
std::vector<std::string> CFactoryLog::Lines() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lines;
}

void CFactoryLog::Clear()
{
    std::lock_guard<std::mutex> guard(lock);
    lines.clear();
}

// The bytes are copied during the call, so the log does not depend on the caller's buffer
// afterwards. data must be readable for length bytes; a length of 0 records an empty vector along
// with its result.
void CStreamLog::OnInterruptData(USBResult result, const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(lock);
    interrupts.push_back({result, std::vector<uint8_t>(data, data + length)});
}

void CStreamLog::OnReadData(USBResult result, const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(lock);
    reads.push_back({result, std::vector<uint8_t>(data, data + length)});
}

void CStreamLog::OnWriteDone(USBResult result, size_t bytesWritten, uint64_t userValue, int32_t sequence)
{
    std::lock_guard<std::mutex> guard(lock);
    writes.push_back({result, bytesWritten, userValue, sequence});
}

void CStreamLog::OnStreamError(USBResult result)
{
    std::lock_guard<std::mutex> guard(lock);
    errors.push_back(result);
}

// Counts calls instead of setting a flag, so a second close shows up as 2.
void CStreamLog::OnClosed()
{
    std::lock_guard<std::mutex> guard(lock);
    ++closed;
}

std::vector<CStreamLog::Data> CStreamLog::Reads() const
{
    std::lock_guard<std::mutex> guard(lock);
    return reads;
}

std::vector<CStreamLog::Data> CStreamLog::Interrupts() const
{
    std::lock_guard<std::mutex> guard(lock);
    return interrupts;
}

std::vector<CStreamLog::Write> CStreamLog::Writes() const
{
    std::lock_guard<std::mutex> guard(lock);
    return writes;
}

std::vector<USBResult> CStreamLog::Errors() const
{
    std::lock_guard<std::mutex> guard(lock);
    return errors;
}

int CStreamLog::ClosedCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return closed;
}

}  // namespace UsbTest
