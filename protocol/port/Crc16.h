#pragma once

#include <cstddef>
#include <cstdint>

namespace Kappel::Port {

// CRC-16, polynomial 0x1021, initial value 0xFFFF, most significant bit first,
// no reflection and no final XOR: the check value of "123456789" is 0x29B1.
uint16_t CalcCrc16(const uint8_t* buffer, size_t length);

}  // namespace Kappel::Port
