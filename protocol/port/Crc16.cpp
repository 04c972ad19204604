#include "Crc16.h"

#include <array>

namespace Kappel::Port {

namespace {

constexpr uint16_t kPolynomial = 0x1021;

constexpr std::array<uint16_t, 256> BuildCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ kPolynomial : crc << 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

// Built once, by the compiler.
constexpr std::array<uint16_t, 256> kCrcTable = BuildCrcTable();

}  // namespace

uint16_t CalcCrc16(const uint8_t* buffer, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ buffer[i]) & 0xFF]);
    return crc;
}

}  // namespace Kappel::Port
