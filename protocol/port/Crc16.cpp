#include "Crc16.h"

#include <array>

namespace Kappel::Port {

namespace {

constexpr uint16_t kPolynomial = 0x1021;
constexpr size_t kSlices = 8;

using CrcTables = std::array<std::array<uint16_t, 256>, kSlices>;

// tables[0][i] is the CRC of byte i from a zero register; tables[k][i] that of
// byte i followed by k zero bytes. The CRC is linear, so eight bytes, the
// register folded into the first two, are the XOR of eight lookups: the same
// result as eight steps of the byte-wise table, for an eighth of the
// dependent steps.
constexpr CrcTables BuildCrcTables()
{
    CrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ kPolynomial : crc << 1;
        tables[0][i] = static_cast<uint16_t>(crc);
    }
    for (size_t k = 1; k < kSlices; ++k) {
        for (uint32_t i = 0; i < 256; ++i) {
            const uint16_t previous = tables[k - 1][i];
            tables[k][i] = static_cast<uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    }
    return tables;
}

// Built once, by the compiler.
constexpr CrcTables kCrcTables = BuildCrcTables();

uint16_t UpdateByte(uint16_t crc, uint8_t byte)
{
    return static_cast<uint16_t>((crc << 8) ^ kCrcTables[0][((crc >> 8) ^ byte) & 0xFF]);
}

}  // namespace

uint16_t CalcCrc16(const uint8_t* buffer, size_t length)
{
    uint16_t crc = 0xFFFF;
    size_t i = 0;
    for (; i + kSlices <= length; i += kSlices) {
        const uint8_t* b = buffer + i;
        crc = kCrcTables[7][b[0] ^ (crc >> 8)] ^ kCrcTables[6][b[1] ^ (crc & 0xFF)] ^ kCrcTables[5][b[2]] ^
              kCrcTables[4][b[3]] ^ kCrcTables[3][b[4]] ^ kCrcTables[2][b[5]] ^ kCrcTables[1][b[6]] ^
              kCrcTables[0][b[7]];
    }
    for (; i < length; ++i)
        crc = UpdateByte(crc, buffer[i]);
    return crc;
}

}  // namespace Kappel::Port
