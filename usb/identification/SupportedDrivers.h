#pragma once

#include "usb/identification/Guid.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Dromund::USB {

// The maker of the instruments, as USB and the driver packages name it.
constexpr uint16_t kKorvelVendorId = 0x3A7E;
constexpr const char* kKorvelCompanyName = "Korvel";
// The instrument this program updates, in every program it runs.
constexpr uint16_t kTessalyProductId = 56;

enum class DriverAccess {
    WinUSB,  // opened read/write with asynchronous I/O
    Legacy,  // the maker's older kernel drivers
};

// One device-interface class under which instruments are found, and what it
// says about the device behind it until the device is asked itself.
struct SupportedDriver {
    CGuid interfaceClass;
    const char* driverDescription;
    const char* interfaceType;
    uint16_t defaultProductId;  // 0xFFFF: none
    DriverAccess access;
    bool eventChannelDefault;
};

constexpr size_t kSupportedDriverCount = 5;

// In enumeration order: row 0 is the WinUSB generation, rows 1 to 4 the
// legacy drivers.
const std::array<SupportedDriver, kSupportedDriverCount>& SupportedDrivers();

// The row whose interface class this is, or nullptr.
const SupportedDriver* FindSupportedDriver(const CGuid& interfaceClass);

// Row 0's class: the WinUSB generation's identifier.
const CGuid& WinUSBInterfaceClass();

}  // namespace Dromund::USB
