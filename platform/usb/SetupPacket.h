#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Platform::USB {

// The 8-byte SETUP packet of a control transfer on endpoint 0. `length` is
// also the size of the data stage the caller's buffer must hold.
struct SetupPacket {
    static constexpr size_t kSize = 8;

    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;

    // Little-endian wire form, as the legacy drivers take it.
    std::array<uint8_t, kSize> ToBytes() const;
    static SetupPacket FromBytes(const uint8_t* bytes);
};

// bmRequestType values the program uses.
constexpr uint8_t kRequestTypeStandardToDevice = 0x80;  // device to host
constexpr uint8_t kRequestTypeVendorToDevice = 0xC0;
constexpr uint8_t kRequestTypeVendorToInterface = 0xC1;

constexpr uint8_t kRequestGetDescriptor = 6;
constexpr uint16_t kDescriptorDevice = 0x0100;
constexpr uint16_t kDescriptorString = 0x0300;  // + string index
constexpr uint16_t kLanguageEnglishUS = 0x0409;
constexpr uint16_t kDeviceDescriptorSize = 18;

}  // namespace Platform::USB
