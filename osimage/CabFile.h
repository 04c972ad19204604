#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kappel {

// Why a container header was rejected, in the order the checks run.
enum class CabCheck {
    Passed,
    HeaderOutsideData,  // fewer than 32 bytes
    NoEntry,            // none of the four entries is present
    EntriesOverlap,
};

// The container at the start of the OS image: four (offset, size) entries,
// big-endian, each pointing at an embedded file. Entry 0 is the OS image file.
// A view: the data stays the caller's and must outlive the reader.
class CCabFile {
public:
    static constexpr size_t kHeaderSize = 32;
    static constexpr size_t kEntryCount = 4;

    CCabFile(const uint8_t* data, size_t size);

    bool IsValid() const { return Check() == CabCheck::Passed; }
    CabCheck Check() const;

    uint32_t EntryOffset(size_t i) const { return entries.at(i).offset; }
    uint32_t EntrySize(size_t i) const { return entries.at(i).size; }
    bool IsEntryPresent(size_t i) const;
    bool IsHeaderInsideData() const { return headerInsideData; }

    // The container's own validity rules do not look at its size; a caller
    // that reads an entry asks here whether all of it lies inside the data.
    bool IsEntryInsideData(size_t i) const;
    const uint8_t* EntryData(size_t i) const;  // nullptr unless inside the data

    const uint8_t* Data() const { return data; }
    size_t Size() const { return size; }

private:
    struct Entry {
        uint32_t offset = 0;
        uint32_t size = 0;
    };

    std::array<Entry, kEntryCount> entries{};
    const uint8_t* data;
    size_t size;
    bool headerInsideData;
};

}  // namespace Kappel
