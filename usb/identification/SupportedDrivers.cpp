/*
 * Holds the table of interface classes that instruments are found under, and two ways to look into
 * it. Both lookups go through SupportedDrivers(), so the pointers and references they hand out
 * point into one static table and need no freeing.
 */
#include "usb/identification/SupportedDrivers.h"

namespace Dromund::USB {

const std::array<SupportedDriver, kSupportedDriverCount>& SupportedDrivers()
{
    // Too few rows would still compile, leaving zeroed entries at the end, so change
    // kSupportedDriverCount together with the rows.
    static const std::array<SupportedDriver, kSupportedDriverCount> table = {{
        {{0xC5628357, 0x7AD6, 0x479C, {0xB5, 0x04, 0xC3, 0x01, 0x4A, 0x93, 0x87, 0x69}},
         "WinUSB Driver",
         "Control",
         3,
         DriverAccess::WinUSB,
         true},
        {{0x74A252C2, 0xB823, 0x45A0, {0xBA, 0x07, 0x15, 0x7E, 0xEC, 0xA2, 0x95, 0xAD}},
         "Korvel Generic USB Driver",
         "Control",
         3,
         DriverAccess::Legacy,
         true},
        {{0xB3A4BF49, 0x4BD6, 0x460D, {0xBC, 0xB9, 0x09, 0x19, 0xED, 0xEA, 0x6A, 0x0F}},
         "Korvel Generic Trace USB Driver",
         "Trace",
         0xFFFF,
         DriverAccess::Legacy,
         true},
        {{0xD5B6FD86, 0x94EF, 0x45AC, {0x86, 0xC1, 0x18, 0xA8, 0x66, 0x2B, 0x65, 0x4D}},
         "Aurin Tessera",
         "Control",
         2,
         DriverAccess::Legacy,
         true},
        {{0xE126C764, 0x2CB5, 0x4A30, {0xAA, 0x0D, 0x72, 0x85, 0x31, 0x94, 0x01, 0xE3}},
         "Aurin Vireo",
         "Control",
         1,
         DriverAccess::Legacy,
         false},
    }};
    return table;
}

const SupportedDriver* FindSupportedDriver(const CGuid& interfaceClass)
{
    for (const SupportedDriver& driver : SupportedDrivers()) {
        if (driver.interfaceClass == interfaceClass)
            return &driver;
    }
    return nullptr;
}

const CGuid& WinUSBInterfaceClass()
{
    // Depends on the row's position: putting another driver first would change what counts as
    // WinUSB.
    return SupportedDrivers()[0].interfaceClass;
}

}  // namespace Dromund::USB
