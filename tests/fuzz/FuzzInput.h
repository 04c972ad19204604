#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace FuzzTest {

// A fuzz input read front to back; past its end every read gives zeros (or
// fewer bytes), so any input is a whole script.
class CFuzzInput {
public:
    CFuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool AtEnd() const { return position >= size; }
    uint8_t Byte() { return AtEnd() ? 0 : data[position++]; }
    uint16_t BigEndianWord()
    {
        const uint8_t high = Byte();
        return static_cast<uint16_t>(high << 8 | Byte());
    }
    uint16_t LittleEndianWord()
    {
        const uint8_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }
    std::vector<uint8_t> Bytes(size_t count)
    {
        count = std::min(count, size - std::min(size, position));
        std::vector<uint8_t> bytes(data + position, data + position + count);
        position += count;
        return bytes;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

// A property of the code under test that must hold for every input: a
// broken one ends the run like a crash, naming the promise.
inline void Require(bool holds, const char* promise)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

}  // namespace FuzzTest
