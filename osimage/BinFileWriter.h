#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kappel {

struct SectionLayout {
    std::string name;  // four printable ASCII characters
    uint32_t loadAddress = 0;
    std::vector<uint8_t> content;
    bool compress = false;  // stored zlib-compressed; only the instrument unpacks it
};

struct BinFileLayout {
    uint16_t version = 0;
    uint8_t format = 1;
    uint16_t build = 0;
    std::vector<SectionLayout> sections;
};

// Lays out an OS image file: the 724-byte header, then the sections' stored
// data back to back, with every checksum filled in. Throws
// std::invalid_argument for a layout the format cannot hold.
std::vector<uint8_t> WriteBinFile(const BinFileLayout& layout);

// The stored form of a 32-bit checksum field: the ones' complement of the
// full 32-bit byte sum.
uint32_t StoredChecksum(const uint8_t* data, size_t length);

// Recomputes the header checksum over bytes 8..723 of a 724-byte header, for
// callers that changed header fields after writing.
void SealBinFileHeader(uint8_t* header);

}  // namespace Kappel
