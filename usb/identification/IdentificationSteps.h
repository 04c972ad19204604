#pragma once

#include "platform/usb/SetupPacket.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Platform::USB {
class IDeviceFile;
}

namespace Dromund::USB {

// The values identification works on before it copies them into the
// device info. Texts are UTF-8.
struct IdentificationValues {
    static constexpr uint16_t kNotAsked = 0xFFFF;

    std::string manufacturer;
    std::string description;
    std::string serialNumber;
    std::string interfaceType;
    std::string vendorString;
    uint16_t vendorId = 0;
    int32_t productId = kNotAsked;
    int32_t interfaceFunction = -1;
    uint16_t interfaceNumber = kNotAsked;
    std::array<uint16_t, 6> vendorValues{kNotAsked, kNotAsked, kNotAsked, kNotAsked, kNotAsked, kNotAsked};
    uint32_t bufferSize = 0;
    bool limitedDriver = false;
};

// A control transfer on endpoint 0, whichever driver carries it: 0 or an
// errno value; `buffer` holds setup.length bytes.
using ControlChannel =
    std::function<int(const Platform::USB::SetupPacket& setup, uint8_t* buffer, size_t* transferred)>;

// A vendor request whose answer must be exactly `length` (2 or 4) bytes,
// little-endian. False when it failed or the length differs.
bool AskVendorValue(const ControlChannel& control, uint8_t requestType, uint8_t request, uint16_t index,
                    uint16_t length, uint32_t* value);

// Vendor request 8, the largest frame the device takes. An answer that
// cannot carry the smallest frame, or asks for frames larger than the host
// reads in one transfer, is malformed: false, and `bufferSize` is 0.
bool AskBufferSize(const ControlChannel& control, uint32_t* bufferSize);

// Whether count bytes are one whole string descriptor: its length byte the
// count, even, and its type byte that of a string (no characters is whole).
bool IsWholeStringDescriptor(const uint8_t* answer, size_t count);

// The device descriptor (18 bytes asked); the byte count that came back, or
// 0 when the request failed or the answer's length and type bytes are not
// those of a device descriptor.
size_t ReadDeviceDescriptor(const ControlChannel& control, uint8_t (&descriptor)[18]);

// Both return Identified, IdentificationNotOpened or IdentificationIncomplete.
int IdentifyWinUSB(Platform::USB::IDeviceFile& file, IdentificationValues& values);
int IdentifyLegacy(Platform::USB::IDeviceFile& file, IdentificationValues& values);

}  // namespace Dromund::USB
