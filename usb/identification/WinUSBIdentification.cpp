#include "usb/identification/IdentificationSteps.h"

#include "usb/identification/DeviceIdentification.h"

#include "platform/usb/StringDescriptor.h"
#include "platform/usb/USBHost.h"

#include <memory>

namespace Dromund::USB {

namespace {

using namespace Platform::USB;

constexpr uint16_t kStringRequestLength = 255;

// Empty unless the answer is a whole string descriptor of at least one
// character. Index 0 names no string: it is the language table, not a text.
std::string ReadString(const ControlChannel& control, uint8_t index)
{
    if (index == 0)
        return {};
    uint8_t answer[kStringRequestLength] = {};
    SetupPacket setup{kRequestTypeStandardToDevice, kRequestGetDescriptor,
                      static_cast<uint16_t>(kDescriptorString + index), kLanguageEnglishUS, kStringRequestLength};
    size_t count = 0;
    if (control(setup, answer, &count) != 0 || count < 3 || !IsWholeStringDescriptor(answer, count))
        return {};
    return DecodeUtf16Le(answer + 2, count - 2);
}

// Requests 4 and 8 first; then 5, 2, 3, 1, 0, stopping at the first
// failure. A request that fails leaves its value 0. True when all succeeded.
bool AskVendorRequests(const ControlChannel& control, IdentificationValues& values)
{
    auto ask = [&](uint8_t request, uint16_t length, uint32_t* target) {
        bool ok = AskVendorValue(control, kRequestTypeVendorToDevice, request, 0, length, target);
        if (!ok)
            *target = 0;
        return ok;
    };
    auto askValue = [&](uint8_t request) {
        uint32_t value = 0;
        bool ok = ask(request, 2, &value);
        values.vendorValues[request] = static_cast<uint16_t>(value);
        return ok;
    };
    if (!askValue(4) || !AskBufferSize(control, &values.bufferSize))
        return false;
    for (uint8_t request : {5, 2, 3, 1, 0}) {
        if (!askValue(request))
            return false;
    }
    return true;
}

}  // namespace

int IdentifyWinUSB(IDeviceFile& file, IdentificationValues& values)
{
    std::unique_ptr<IWinUSBHandle> winusb;
    if (file.OpenWinUSB(&winusb) != 0)
        return IdentificationNotOpened;
    ControlChannel control = [&](const SetupPacket& setup, uint8_t* buffer, size_t* transferred) {
        return winusb->ControlTransfer(setup, buffer, transferred);
    };

    values.interfaceNumber = 0;
    values.interfaceFunction = 0;
    uint8_t descriptor[kDeviceDescriptorSize] = {};
    bool descriptorRead = ReadDeviceDescriptor(control, descriptor) == kDeviceDescriptorSize;
    if (descriptorRead) {
        values.vendorId = static_cast<uint16_t>(descriptor[8] | descriptor[9] << 8);
        values.productId = descriptor[10] | descriptor[11] << 8;
        values.manufacturer = ReadString(control, descriptor[14]);
        values.description = ReadString(control, descriptor[15]);
        values.serialNumber = ReadString(control, descriptor[16]);
        values.interfaceType = values.description;
    }
    // A device that cannot say who made it is not asked anything else.
    bool identifiable =
        values.vendorId != 0 && values.productId != 0 && !values.manufacturer.empty() && !values.description.empty();
    bool requestsAnswered = identifiable && AskVendorRequests(control, values);
    return descriptorRead && requestsAnswered ? Identified : IdentificationIncomplete;
}

}  // namespace Dromund::USB
