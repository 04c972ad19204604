#pragma once

#include "protocol/streams/BitStream.h"
#include "protocol/streams/CodedFields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Kappel::Port {

// Puts the fields a message's Fields lists on the wire, in that order. Plain
// fields look the same in both forms; coded ones follow the frame's form.
// The names are for visitors that show fields; the wire carries none.
class CFieldWriter {
public:
    static constexpr bool kReading = false;

    CFieldWriter(Kappel::CBitStreamO& out, bool sevenBit) : out(out), sevenBit(sevenBit) {}

    bool IsSevenBit() const { return sevenBit; }

    // Only the bits in mask go out.
    template <typename T>
    void Byte(const char*, const T& value, uint32_t mask = 0xFF)
    {
        out.WriteByte(static_cast<uint32_t>(value) & mask);
    }
    void DWord(const char*, uint32_t value) { out.WriteDWord(value); }
    template <typename T>
    void CodedWord(const char*, const T& value)
    {
        WriteCodedWord(sevenBit, out, value);
    }
    template <typename T>
    void CodedDWord(const char*, const T& value)
    {
        WriteCodedDWord(sevenBit, out, value);
    }
    template <size_t N>
    void Bytes(const char*, const std::array<uint8_t, N>& bytes)
    {
        out.WriteBytes(bytes.data(), N);
    }
    void CodedBlock(const char*, const uint8_t* data, uint32_t length) { WriteCodedBlock(sevenBit, out, data, length); }
    // count elements, each(i) listing the fields of element i.
    template <typename Each>
    void List(const char*, uint32_t count, Each each)
    {
        for (uint32_t i = 0; i < count; ++i)
            each(i);
    }
    // Checked by a reader only: a sender has all the bytes it announces.
    void Announced(uint64_t) {}
    // A 32-bit length and that many single-byte characters, up to the first
    // zero and never more than the array holds before its closing zero.
    template <size_t N>
    void Text(const char*, const std::array<char, N>& text, uint32_t)
    {
        const uint32_t length = static_cast<uint32_t>(strnlen(text.data(), N - 1));
        out.WriteDWord(length);
        for (uint32_t i = 0; i < length; ++i)
            out.WriteByte(static_cast<uint8_t>(text[i]));
    }
    // A count byte and an (id, value) byte pair for every id that is present;
    // the count is known only once the pairs are out.
    template <size_t N>
    void IdPairs(const char*, const std::array<bool, N>& present, const char*, const std::array<uint32_t, N>& values)
    {
        const uint32_t countPos = out.GetPos();
        out.WriteByte(0);
        uint32_t count = 0;
        for (uint32_t id = 0; id < N; ++id) {
            if (!present[id])
                continue;
            out.WriteByte(id);
            out.WriteByte(values[id]);
            ++count;
        }
        out.WriteBitsAt(countPos, count, 8);
    }

private:
    Kappel::CBitStreamO& out;
    bool sevenBit;
};

}  // namespace Kappel::Port
