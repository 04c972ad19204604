/*
 * Sums bytes modulo 65536 and compares the complement with a stored field: bytes 01 02 match
 * 0xFFFC.
 */
#include "SectionChecksum.h"

namespace Kappel {

uint16_t SectionChecksum(const uint8_t* data, size_t length, uint16_t start)
{
    uint32_t sum = start;
    for (size_t i = 0; i < length; ++i)
        sum += data[i];
    return static_cast<uint16_t>(sum);
}

bool ChecksumMatches(const uint8_t* data, size_t length, uint32_t storedChecksum)
{
    // The ~ operator works on a promoted int, so the result is cut back to 16 bits before
    // comparing.
    const uint16_t expected = static_cast<uint16_t>(~SectionChecksum(data, length, 0));
    return expected == static_cast<uint16_t>(storedChecksum);
}

}  // namespace Kappel
