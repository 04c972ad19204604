#pragma once

#include <cstdint>
#include <vector>

namespace Kappel {

// Lays out a container: the 32-byte header, then the given files back to back
// as entries 0, 1, ...; unused entries are all zero (absent). Throws
// std::invalid_argument for no file, more than four, an empty one, or a
// container past 32-bit offsets.
std::vector<uint8_t> WriteCabFile(const std::vector<std::vector<uint8_t>>& files);

}  // namespace Kappel
