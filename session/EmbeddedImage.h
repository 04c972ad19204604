#pragma once

#include <cstdint>
#include <optional>

// The OS image container the program carries (resource "BIN" 101), or
// nothing when the program was linked without it.
struct EmbeddedImage {
    const uint8_t* data;
    uint32_t size;
};

std::optional<EmbeddedImage> FindEmbeddedImage();
