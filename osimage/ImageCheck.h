#pragma once

#include "BinFile.h"
#include "CabFile.h"

#include <cstddef>
#include <cstdint>

namespace Kappel {

// The three ways the embedded image can be turned away before an update, in
// the order they are checked, each with its own text for the user.
enum class ImageFault {
    None,
    CabInvalid,     // the container header does not validate
    CabParseError,  // entry 0's offset is 0
    BinFileBroken,  // the OS image file at entry 0 fails its checks
};

struct ImageCheckResult {
    ImageFault fault = ImageFault::None;
    CabCheck cab = CabCheck::Passed;
    BinCheckResult bin;
    uint16_t version = 0;  // of the OS image file, when it validated
    uint16_t build = 0;

    bool IsValid() const { return fault == ImageFault::None; }
};

// Reads the container, then the OS image file at entry 0, and validates both.
// Reads nothing outside (data, size).
ImageCheckResult CheckOsImage(const uint8_t* data, size_t size);

// The text the program shows for a fault; nullptr for ImageFault::None.
const char* ImageFaultText(ImageFault fault);

// Short stable names of the failed checks, for tools and logs.
const char* CabCheckName(CabCheck check);
const char* BinCheckName(BinCheck check);

}  // namespace Kappel
