/*
 * Builds the bytes of the USB descriptors that a host asks for on endpoint 0, taking names and ids
 * from a device identity. A request must first be a standard GET_DESCRIPTOR to the device; its
 * value then selects the device descriptor or, through the low byte, one of the strings. Nothing
 * is kept between calls, and the answer is written only when the result is true.
 */
#include "SimDeviceBehaviour.h"

#include "platform/usb/StringDescriptor.h"

namespace Sim {

namespace {

using namespace Platform::USB;

std::vector<uint8_t> DeviceDescriptor(const SimDeviceIdentity& identity)
{
    return {
        static_cast<uint8_t>(kDeviceDescriptorSize),
        1,  // length, type
        0x00,
        0x02,  // USB 2.0
        0xFF,
        0x00,
        0x00,  // vendor-specific class
        64,    // endpoint 0 packet size
        static_cast<uint8_t>(identity.vendorId & 0xFF),
        static_cast<uint8_t>(identity.vendorId >> 8),
        static_cast<uint8_t>(identity.productId & 0xFF),
        static_cast<uint8_t>(identity.productId >> 8),
        0x00,
        0x01,  // device release
        SimDeviceIdentity::kManufacturerIndex,
        SimDeviceIdentity::kProductIndex,
        SimDeviceIdentity::kSerialNumberIndex,
        1,  // configurations
    };
}

}  // namespace

bool AnswerDescriptorRequest(const SimDeviceIdentity& identity, const SetupPacket& setup, std::vector<uint8_t>* answer)
{
    if (setup.requestType != kRequestTypeStandardToDevice || setup.request != kRequestGetDescriptor)
        return false;
    if (setup.value == kDescriptorDevice) {
        *answer = DeviceDescriptor(identity);
        return true;
    }
    // The high byte of the value is the descriptor type and the low byte the index, so 0x0302 asks
    // for the product string.
    if ((setup.value & 0xFF00) != kDescriptorString)
        return false;
    switch (setup.value & 0xFF) {
    // Index 0 holds language ids, not text: 4 is the whole length, two header bytes plus one
    // 16-bit id, low byte first.
    case 0:
        *answer = {4, 3, kLanguageEnglishUS & 0xFF, kLanguageEnglishUS >> 8};
        return true;
    case SimDeviceIdentity::kManufacturerIndex:
        *answer = EncodeStringDescriptor(identity.manufacturer);
        return true;
    case SimDeviceIdentity::kProductIndex:
        *answer = EncodeStringDescriptor(identity.product);
        return true;
    case SimDeviceIdentity::kSerialNumberIndex:
        *answer = EncodeStringDescriptor(identity.serialNumber);
        return true;
    case SimDeviceIdentity::kInterfaceIndex:
        *answer = EncodeStringDescriptor(identity.interfaceName);
        return true;
    default:
        return false;
    }
}

}  // namespace Sim
