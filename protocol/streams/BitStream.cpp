/*
 * Reads and writes big-endian fields, most significant bit first, at any bit position of a
 * caller's buffer. Reads go through ByteAt, writes through WriteBitsInByte or the block copy in
 * WriteBytes; there, access past the end is suppressed and sets overrun. The position advances
 * regardless, so callers can process a whole frame and test overrun once.
 */
#include "BitStream.h"

#include <algorithm>
#include <cstring>

namespace Kappel {

namespace {

// Indexed by a bit count: kHighMask[3] is 0xE0, kLowMask[3] is 0x07.
const uint8_t kHighMask[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
const uint8_t kLowMask[9] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};

// A negative size counts as empty, and an incomplete last byte is unusable: 15 bits give 1.
uint32_t SizeInBytes(int32_t sizeBits)
{
    return sizeBits > 0 ? static_cast<uint32_t>(sizeBits) / 8 : 0;
}

}  // namespace

CBitStreamI::CBitStreamI(const uint8_t* buffer, int32_t sizeBits) : sizeBits(sizeBits), buffer(buffer) {}

uint32_t CBitStreamI::SetPos(uint32_t bits)
{
    const uint32_t previous = posBits;
    posBits = bits;
    return previous;
}

uint8_t CBitStreamI::ByteAt(uint32_t index) const
{
    if (index >= SizeInBytes(sizeBits)) {
        overrun = true;
        return 0;
    }
    return buffer[index];
}

uint8_t CBitStreamI::ReadByteAt(uint32_t pos) const
{
    const uint32_t k = pos % 8;
    const uint8_t b0 = ByteAt(pos / 8);
    // Returning early keeps an aligned read of the last byte from touching the next one and
    // setting overrun.
    if (k == 0)
        return b0;
    const uint8_t b1 = ByteAt(pos / 8 + 1);
    return static_cast<uint8_t>((b0 << k) | (b1 >> (8 - k)));
}

uint8_t CBitStreamI::ReadByte()
{
    const uint8_t value = ReadByteAt(posBits);
    posBits += 8;
    return value;
}

uint16_t CBitStreamI::ReadWord()
{
    // Read in its own statement because C++ leaves the evaluation order of the operands of | open.
    const uint16_t high = ReadByte();
    return static_cast<uint16_t>((high << 8) | ReadByte());
}

uint32_t CBitStreamI::ReadDWord()
{
    const uint32_t high = ReadWord();
    return (high << 16) | ReadWord();
}

uint32_t CBitStreamI::PeekBits(uint32_t pos, uint32_t count) const
{
    uint32_t value = 0;
    while (count > 8) {
        value = (value << 8) | ReadByteAt(pos);
        pos += 8;
        count -= 8;
    }
    // The last 1 to 8 bits sit at the top of the byte read at pos.
    const uint8_t last = static_cast<uint8_t>(ReadByteAt(pos) >> (8 - count));
    return (value << count) | (last & kLowMask[count]);
}

bool CBitStreamI::HasBytes(uint32_t length) const
{
    // Rounds up to a whole byte; testing start first keeps size - start from wrapping.
    const uint32_t start = (posBits + 7) / 8;
    const uint32_t size = SizeInBytes(sizeBits);
    return start <= size && length <= size - start;
}

CBitStreamO::CBitStreamO(uint8_t* buffer, int32_t sizeBits) : sizeBits(sizeBits), buffer(buffer) {}

uint32_t CBitStreamO::SetPos(uint32_t bits)
{
    const uint32_t previous = posBits;
    posBits = bits;
    return previous;
}

void CBitStreamO::WriteBitsInByte(uint32_t pos, uint32_t value, uint32_t count)
{
    const uint32_t index = pos / 8;
    const uint32_t k = pos % 8;
    const uint32_t size = SizeInBytes(sizeBits);
    value &= kLowMask[count];
    if (k + count <= 8) {
        if (index >= size) {
            overrun = true;
            return;
        }
        uint8_t& b = buffer[index];
        // With k = 2 and count = 3, the mask 0xC0 | 0x07 keeps the neighbouring bits and value
        // moves up by 3.
        b = static_cast<uint8_t>((b & (kHighMask[k] | (0xFF >> (k + count)))) | (value << (8 - k - count)));
        return;
    }
    // Checked before either byte changes, so a straddling write happens whole or not at all.
    if (index + 1 >= size) {
        overrun = true;
        return;
    }
    // With k = 6 and count = 8, b0 takes the top 2 bits and b1 the other 6, keeping its low 2.
    const uint32_t firstBits = 8 - k;
    const uint32_t restBits = count - firstBits;
    uint8_t& b0 = buffer[index];
    uint8_t& b1 = buffer[index + 1];
    b0 = static_cast<uint8_t>((b0 & kHighMask[k]) | (value >> restBits));
    b1 = static_cast<uint8_t>((b1 & kLowMask[8 - restBits]) | ((value & kLowMask[restBits]) << (8 - restBits)));
}

void CBitStreamO::WriteByte(uint32_t value)
{
    WriteBitsInByte(posBits, value, 8);
    posBits += 8;
}

void CBitStreamO::WriteWord(uint32_t value)
{
    WriteByte(value >> 8);
    WriteByte(value);
}

void CBitStreamO::WriteDWord(uint32_t value)
{
    WriteWord(value >> 16);
    WriteWord(value);
}

void CBitStreamO::WriteBytes(const uint8_t* data, uint32_t length)
{
    if (posBits % 8 != 0) {
        for (uint32_t i = 0; i < length; ++i)
            WriteByte(data[i]);
        return;
    }
    const uint32_t index = posBits / 8;
    const uint32_t size = SizeInBytes(sizeBits);
    // Copies what fits, while the position below moves by the full length.
    const uint32_t fitting = index < size ? std::min(length, size - index) : 0;
    if (fitting > 0)
        std::memcpy(buffer + index, data, fitting);
    if (fitting < length)
        overrun = true;
    posBits += length * 8;
}

// Leaves the position alone, so a length or count can be filled in once the data after it is
// written.
void CBitStreamO::WriteBitsAt(uint32_t pos, uint32_t value, uint32_t count)
{
    while (count > 8) {
        WriteBitsInByte(pos, value >> (count - 8), 8);
        pos += 8;
        count -= 8;
    }
    WriteBitsInByte(pos, value, count);
}

}  // namespace Kappel
