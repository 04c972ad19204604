#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace TestSupport {

// Fills every field a message's Fields lists with a value of its own, each
// within its wire width, so a field that Read misses or misplaces changes the
// frame the decoded message is written again as. It stores into the message
// as a reader does, so what a reader would cap is capped. A data block is a
// fixed pattern and its length field is set to match; a list gets as many
// elements as the count already filled in allows.
class CFieldFiller {
public:
    static constexpr bool kReading = true;

    bool IsSevenBit() const { return false; }

    template <typename T>
    void Byte(const char*, T& value, uint32_t = 0xFF)
    {
        value = NextByte();
    }
    void DWord(const char*, uint32_t& value) { value = NextBytes(4); }
    template <typename T>
    void CodedWord(const char*, T& value)
    {
        value = static_cast<T>(NextBytes(2));
    }
    template <typename T>
    void CodedDWord(const char*, T& value)
    {
        value = static_cast<T>(NextBytes(4));
    }
    template <size_t N>
    void Bytes(const char*, std::array<uint8_t, N>& bytes)
    {
        for (uint8_t& byte : bytes)
            byte = NextByte();
    }
    void CodedBlock(const char*, const uint8_t*& data, uint32_t& length)
    {
        data = kBlock;
        length = sizeof kBlock;
    }
    template <typename Each>
    void List(const char*, uint32_t count, Each each)
    {
        for (uint32_t i = 0; i < count; ++i)
            each(i);
    }
    void Announced(uint64_t) {}
    // As many characters as a reader keeps, with bit 7 set.
    template <size_t N>
    void Text(const char*, std::array<char, N>& text, uint32_t maxKept)
    {
        const uint32_t kept = maxKept < N ? maxKept : static_cast<uint32_t>(N - 1);
        for (uint32_t i = 0; i < kept; ++i)
            text[i] = static_cast<char>(NextByte() | 0x80);
        text[kept] = '\0';
    }
    // Every third id, the lowest and the highest among them.
    template <size_t N>
    void IdPairs(const char*, std::array<bool, N>& present, const char*, std::array<uint32_t, N>& values)
    {
        for (uint32_t id = 0; id < N; ++id) {
            present[id] = id % 3 == 0;
            values[id] = present[id] ? NextByte() : 0;
        }
    }

private:
    static constexpr uint8_t kBlock[] = {0x00, 0x7F, 0x80, 0xFF, 0x12, 0x34, 0x56};

    // Steps through all 256 values before one comes again.
    uint8_t NextByte() { return seed = static_cast<uint8_t>(seed + 0x3B); }
    uint32_t NextBytes(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | NextByte();
        return value;
    }

    uint8_t seed = 0x80;
};

template <typename Msg>
void FillFields(Msg& message)
{
    CFieldFiller filler;
    message.Fields(filler);
}

}  // namespace TestSupport
