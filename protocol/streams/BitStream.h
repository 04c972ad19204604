#pragma once

#include <cstdint>

namespace Kappel {

// Bit-addressed views over a caller-owned byte buffer: most significant bit
// first, multi-byte values big-endian, fields may start at any bit.
//
// Bounds: the streams know their size. A read past the end yields zero bits
// and a write past the end is dropped; either sets a sticky overrun flag.
// Every decoder of received frames checks IsOverrun() after reading a message
// and drops the message when it is set, so a count or length inside a payload
// can never make a decoder read outside the received frame.
// Used on one thread at a time; streams are short-lived stack values.
class CBitStreamI {
public:
    CBitStreamI(const uint8_t* buffer, int32_t sizeBits);
    virtual ~CBitStreamI() = default;

    const uint8_t* GetBuffer() const { return buffer; }
    int32_t GetSize() const { return sizeBits; }
    uint32_t GetPos() const { return posBits; }
    uint32_t SetPos(uint32_t bits);

    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDWord();
    uint32_t PeekBits(uint32_t pos, uint32_t count) const;

    // True when bytes [GetPos()/8, GetPos()/8 + length) lie inside the buffer.
    bool HasBytes(uint32_t length) const;
    bool IsOverrun() const { return overrun; }
    void MarkOverrun() { overrun = true; }

private:
    uint8_t ByteAt(uint32_t pos) const;
    uint8_t ReadByteAt(uint32_t pos) const;

    int32_t sizeBits;
    uint32_t posBits = 0;
    const uint8_t* buffer;
    mutable bool overrun = false;
};

class CBitStreamO {
public:
    CBitStreamO(uint8_t* buffer, int32_t sizeBits);
    virtual ~CBitStreamO() = default;

    uint8_t* GetBuffer() const { return buffer; }
    int32_t GetSize() const { return sizeBits; }
    uint32_t GetPos() const { return posBits; }
    uint32_t SetPos(uint32_t bits);

    void WriteByte(uint32_t value);
    void WriteWord(uint32_t value);
    void WriteDWord(uint32_t value);
    void WriteBitsAt(uint32_t pos, uint32_t value, uint32_t count);
    // The same bytes as WriteByte for each, copied whole while the cursor
    // stands on a byte boundary; what does not fit is dropped and marks an
    // overrun.
    void WriteBytes(const uint8_t* data, uint32_t length);

    bool IsOverrun() const { return overrun; }
    void MarkOverrun() { overrun = true; }

private:
    void WriteBitsInByte(uint32_t pos, uint32_t value, uint32_t count);

    int32_t sizeBits;
    uint32_t posBits = 0;
    uint8_t* buffer;
    bool overrun = false;
};

}  // namespace Kappel
