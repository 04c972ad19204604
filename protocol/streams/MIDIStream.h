#pragma once

#include "BitStream.h"

#include <cstdint>

namespace Kappel {

// 7-bit views: a continuous bit string laid over the low seven bits of
// consecutive bytes, bit 7 of every byte clear, starting at the byte that holds
// the host stream's cursor. A view lives for one coded field only.
//
// Unlike the plain form's callers, a view never goes past the host buffer:
// bytes beyond bytesAvailable read as zero (and mark the view overrun), writes
// there are dropped. The coded-field functions pass that on to the host.
class CMIDIStreamI {
public:
    explicit CMIDIStreamI(const CBitStreamI& hostInput);
    virtual ~CMIDIStreamI() = default;

    bool ReadBit();
    uint8_t ReadByte();
    uint32_t ReadBits(uint32_t count);
    uint32_t GetBytesUsed() const { return bitCount / 7; }
    uint32_t GetBitCount() const { return bitCount; }
    bool IsOverrun() const { return overrun; }

private:
    uint32_t bitCount = 0;
    uint32_t bytesAvailable;
    const uint8_t* data;
    bool overrun = false;
};

class CMIDIStreamO {
public:
    explicit CMIDIStreamO(const CBitStreamO& hostOutput);
    virtual ~CMIDIStreamO() = default;

    void WriteBit(bool bit);
    void WriteByte(uint32_t value);
    void WriteBits(uint32_t value, uint32_t count);
    uint32_t GetBytesUsed() const { return bitCount / 7; }
    uint32_t GetBitCount() const { return bitCount; }
    bool IsOverrun() const { return overrun; }

private:
    uint32_t bitCount = 0;
    uint32_t bytesAvailable;
    uint8_t* data;
    bool overrun = false;
};

}  // namespace Kappel
