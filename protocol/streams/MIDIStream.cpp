/*
 * Reads and writes single bits in the low seven bits of successive bytes, highest first; the byte
 * and multi-bit calls are loops over the single-bit ones. The bit count alone gives the position:
 * divided by 7 it selects the byte, and the remainder selects the mask. The word 0x8001 followed
 * by zero padding becomes 0x40, 0x00, 0x20.
 */
#include "MIDIStream.h"

namespace Kappel {

namespace {

uint32_t BytesAfterCursor(int32_t sizeBits, uint32_t posBits)
{
    // Only whole bytes count: 20 bits give 2. A negative size gives 0, and so does a cursor at or
    // past the end, where the subtraction would otherwise wrap.
    const uint32_t size = sizeBits > 0 ? static_cast<uint32_t>(sizeBits) / 8 : 0;
    const uint32_t start = posBits / 8;
    return start < size ? size - start : 0;
}

uint8_t CodedMask(uint32_t bitIndex)
{
    return static_cast<uint8_t>(0x40 >> (bitIndex % 7));
}

}  // namespace

CMIDIStreamI::CMIDIStreamI(const CBitStreamI& hostInput)
    : bytesAvailable(BytesAfterCursor(hostInput.GetSize(), hostInput.GetPos())),
      data(hostInput.GetBuffer() + hostInput.GetPos() / 8)
{
}

bool CMIDIStreamI::ReadBit()
{
    const uint32_t index = bitCount / 7;
    const uint8_t mask = CodedMask(bitCount);
    // Counted before the bounds check, so the padding loop still reaches a multiple of 7 and ends
    // when the buffer has run out.
    ++bitCount;
    if (index >= bytesAvailable) {
        overrun = true;
        return false;
    }
    return (data[index] & mask) != 0;
}

uint8_t CMIDIStreamI::ReadByte()
{
    return static_cast<uint8_t>(ReadBits(8));
}

uint32_t CMIDIStreamI::ReadBits(uint32_t count)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i)
        value = (value << 1) | (ReadBit() ? 1u : 0u);
    return value;
}

CMIDIStreamO::CMIDIStreamO(const CBitStreamO& hostOutput)
    : bytesAvailable(BytesAfterCursor(hostOutput.GetSize(), hostOutput.GetPos())),
      data(hostOutput.GetBuffer() + hostOutput.GetPos() / 8)
{
}

void CMIDIStreamO::WriteBit(bool bit)
{
    const uint32_t index = bitCount / 7;
    const uint8_t mask = CodedMask(bitCount);
    ++bitCount;
    if (index >= bytesAvailable) {
        overrun = true;
        return;
    }
    // Clears bit 7 whatever the buffer held before; the other coded bits keep their values.
    uint8_t value = static_cast<uint8_t>(data[index] & 0x7F);
    value = bit ? static_cast<uint8_t>(value | mask) : static_cast<uint8_t>(value & ~mask);
    data[index] = value;
}

void CMIDIStreamO::WriteByte(uint32_t value)
{
    WriteBits(value, 8);
}

void CMIDIStreamO::WriteBits(uint32_t value, uint32_t count)
{
    for (uint32_t i = count; i > 0; --i)
        WriteBit(((value >> (i - 1)) & 1u) != 0);
}

}  // namespace Kappel
