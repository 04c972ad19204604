#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Dromund::USB {

// A 128-bit interface-class identifier in the usual registry layout.
struct CGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    bool operator==(const CGuid& other) const;
    bool operator!=(const CGuid& other) const { return !(*this == other); }

    // "{C5628357-7AD6-479C-B504-C3014A938769}": upper-case hex in braces, the
    // form INF files carry.
    std::string ToString() const;
};

}  // namespace Dromund::USB
