#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Dromund::USB {

// Which devices a stream accepts. Copied by value wherever it is kept.
struct DeviceFilter {
    static constexpr int32_t kAny = -2;

    std::vector<int32_t> productIds;   // scanned in order; kAny accepts every ID
    int32_t interfaceFunction = kAny;  // 0 main, 1 trace, 2 DSP monitor; kAny: every one
    std::string serialNumber;          // empty: every one
};

}  // namespace Dromund::USB
