#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::USB {

// Where a device interface sits: "usb:1-2.4:7:0" is bus 1, port 2 of the
// root hub, port 4 of the hub behind it, device address 7, interface 0.
// The kernel gives a device a new address whenever it enumerates again, so
// an instrument that comes back after a reboot always has a new path.
struct InterfacePath {
    uint8_t bus = 0;
    std::vector<uint8_t> ports;  // from the root hub down, at least one
    uint8_t address = 0;
    uint8_t interfaceNumber = 0;

    std::string ToString() const;
    // False for anything that is not a path of this form.
    static bool Parse(const std::string& text, InterfacePath* path);

    bool SameDevice(const InterfacePath& other) const;
};

}  // namespace Platform::USB
