/*
 * Reads the container's four entries in the constructor and answers questions about them
 * afterwards. Check() judges only the header, presence and overlap; whether an entry fits the data
 * is a separate question that EntryData() asks before it gives out a pointer.
 */
#include "CabFile.h"

#include "protocol/streams/BitStream.h"

#include <algorithm>

namespace Kappel {

namespace {

constexpr uint32_t kAbsent = 0xFFFFFFFF;

}  // namespace

CCabFile::CCabFile(const uint8_t* data, size_t size) : data(data), size(size), headerInsideData(size >= kHeaderSize)
{
    const size_t readable = std::min(size, kHeaderSize);
    CBitStreamI in(data, static_cast<int32_t>(readable * 8));
    for (Entry& entry : entries) {
        entry.offset = in.ReadDWord();
        entry.size = in.ReadDWord();
    }
}

bool CCabFile::IsEntryPresent(size_t i) const
{
    const Entry& entry = entries.at(i);
    // Offset 0 with a usable size still counts as present.
    return entry.offset != kAbsent && entry.size != 0 && entry.size != kAbsent;
}

CabCheck CCabFile::Check() const
{
    if (!headerInsideData)
        return CabCheck::HeaderOutsideData;
    bool anyPresent = false;
    for (size_t a = 0; a < kEntryCount; ++a) {
        if (!IsEntryPresent(a))
            continue;
        anyPresent = true;
        for (size_t b = a + 1; b < kEntryCount; ++b) {
            if (!IsEntryPresent(b))
                continue;
            const uint64_t aBegin = entries[a].offset;
            const uint64_t bBegin = entries[b].offset;
            // The ranges are half-open, so neighbours may touch: an entry at 32 with size 100 ends
            // at 132, where the next may begin. The 64-bit operands keep the ends from wrapping.
            if (aBegin + entries[a].size > bBegin && bBegin + entries[b].size > aBegin)
                return CabCheck::EntriesOverlap;
        }
    }
    return anyPresent ? CabCheck::Passed : CabCheck::NoEntry;
}

bool CCabFile::IsEntryInsideData(size_t i) const
{
    const Entry& entry = entries.at(i);
    // Presence is not tested: an all-zero entry passes here, so ask IsEntryPresent() as well.
    return headerInsideData && uint64_t{entry.offset} + entry.size <= size;
}

const uint8_t* CCabFile::EntryData(size_t i) const
{
    return IsEntryInsideData(i) ? data + EntryOffset(i) : nullptr;
}

}  // namespace Kappel
