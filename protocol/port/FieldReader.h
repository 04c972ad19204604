#pragma once

#include "PortError.h"
#include "protocol/streams/BitStream.h"
#include "protocol/streams/CodedFields.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Kappel::Port {

// Takes the fields a message's Fields lists off a received frame, in that
// order, starting at the first payload byte. Whatever runs past the frame
// leaves the stream overrun (see CBitStreamI) and the message is dropped.
class CFieldReader {
public:
    static constexpr bool kReading = true;

    CFieldReader(Kappel::CBitStreamI& in, const CMsgHeader& header)
        : in(in), sevenBit(header.sevenBit), payloadEnd(in.GetPos() / 8 + header.payloadLength)
    {
    }

    bool IsSevenBit() const { return sevenBit; }

    template <typename T>
    void Byte(const char*, T& value, uint32_t = 0xFF)
    {
        value = in.ReadByte();
    }
    void DWord(const char*, uint32_t& value) { value = in.ReadDWord(); }
    template <typename T>
    void CodedWord(const char*, T& value)
    {
        value = ReadCodedWord(sevenBit, in);
    }
    template <typename T>
    void CodedDWord(const char*, T& value)
    {
        value = ReadCodedDWord(sevenBit, in);
    }
    template <size_t N>
    void Bytes(const char*, std::array<uint8_t, N>& bytes)
    {
        for (uint8_t& byte : bytes)
            byte = in.ReadByte();
    }
    void CodedBlock(const char*, const uint8_t*& data, uint32_t length) { data = ReadCodedBlock(sevenBit, in, length); }
    // Stops at the first element that ran past the frame.
    template <typename Each>
    void List(const char*, uint32_t count, Each each)
    {
        for (uint32_t i = 0; i < count && !in.IsOverrun(); ++i)
            each(i);
    }
    // A count or length inside the payload announces bytes that must all be
    // there, also those past a cap that are left unread; a frame cut short or
    // carrying a garbage count is rejected like any read past the frame.
    void Announced(uint64_t bytes)
    {
        const uint32_t pos = in.GetPos() / 8;
        if (pos > payloadEnd || bytes > payloadEnd - pos)
            in.MarkOverrun();
    }
    // Keeps the first maxKept characters of those announced, and a closing
    // zero. Characters past those kept are left unread, so only the kept ones
    // need to be in the frame.
    template <size_t N>
    void Text(const char*, std::array<char, N>& text, uint32_t maxKept)
    {
        const uint32_t length = in.ReadDWord();
        const uint32_t kept = std::min({length, maxKept, static_cast<uint32_t>(N - 1)});
        Announced(kept);
        for (uint32_t i = 0; i < kept; ++i)
            text[i] = static_cast<char>(in.ReadByte());
        text[kept] = '\0';
    }
    // Pairs with an id outside the table are skipped; a repeated id keeps the
    // last value.
    template <size_t N>
    void IdPairs(const char*, std::array<bool, N>& present, const char*, std::array<uint32_t, N>& values)
    {
        present.fill(false);
        const uint32_t count = in.ReadByte();
        for (uint32_t i = 0; i < count && !in.IsOverrun(); ++i) {
            const uint32_t id = in.ReadByte();
            const uint32_t value = in.ReadByte();
            if (id < N) {
                present[id] = true;
                values[id] = value;
            }
        }
    }

private:
    Kappel::CBitStreamI& in;
    bool sevenBit;
    uint32_t payloadEnd;
};

}  // namespace Kappel::Port
