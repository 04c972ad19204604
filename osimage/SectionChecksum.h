#pragma once

#include <cstddef>
#include <cstdint>

namespace Kappel {

// The 16-bit byte sum that guards the image's header and sections and the
// image-transfer data: every byte, unsigned, added to start; low 16 bits kept.
uint16_t SectionChecksum(const uint8_t* data, size_t length, uint16_t start);

// A stored checksum field holds the ones' complement of the byte sum; only its
// low 16 bits are compared, so the high bits of 32-bit fields never matter.
bool ChecksumMatches(const uint8_t* data, size_t length, uint32_t storedChecksum);

}  // namespace Kappel
