/*
 * Decodes the header of an OS image file once, in the constructor, and judges it later in Check().
 * The decoded fields are plain copies, so they are filled even for a file that Check() goes on to
 * reject. Check() runs from the whole to the parts: header size, header checksum, format and
 * section count first, then each used descriptor through CheckSection(), stopping at the first
 * failure. The file's bytes are not copied, so the caller's buffer must still exist when Check()
 * runs.
 */
#include "BinFile.h"

#include "SectionChecksum.h"
#include "protocol/streams/BitStream.h"

#include <algorithm>
#include <cstring>

namespace Kappel {

namespace {

constexpr size_t kErasedBytes = 8;
constexpr uint32_t kNoLoadAddress = 0xFFFFFFFF;
constexpr size_t kSectionCountOffset = 19;

template <size_t N>
void ReadBytes(CBitStreamI& in, std::array<uint8_t, N>* bytes)
{
    for (uint8_t& byte : *bytes)
        byte = in.ReadByte();
}

bool IsPrintable(uint8_t c)
{
    return c >= 0x20 && c <= 0x7E;
}

}  // namespace

bool BinSection::IsNamed(const char (&fourChars)[5]) const
{
    // The name has no terminator, so exactly four bytes are compared; the fifth array element is
    // the literal's own NUL.
    return std::memcmp(name.data(), fourChars, name.size()) == 0;
}

CBinFile::CBinFile(const uint8_t* data, size_t size) : data(data), size(size)
{
    // A short file reads as zeros past its end; Check() rejects it before any
    // of those fields are trusted.
    const size_t readable = std::min(size, kHeaderSize);
    CBitStreamI in(data, static_cast<int32_t>(readable * 8));
    version = in.ReadWord();
    format = in.ReadByte();
    in.ReadByte();  // not interpreted
    build = in.ReadWord();
    headerChecksum = in.ReadWord();
    // SetPos counts in bits. Reading the count leaves the stream at byte 20, where the descriptors
    // start, so the loop needs no seek: 20 + 16 * 44 = 724.
    in.SetPos(kSectionCountOffset * 8);
    sectionCount = in.ReadByte();
    for (BinSection& section : sections) {
        ReadBytes(in, &section.name);
        section.offset = in.ReadDWord();
        section.size = in.ReadDWord();
        section.loadAddress = in.ReadDWord();
        section.checksum = in.ReadDWord();
        section.storedSize = in.ReadDWord();
        section.storedChecksum = in.ReadDWord();
        ReadBytes(in, &section.reserved);
    }
}

BinCheckResult CBinFile::Check() const
{
    if (!IsHeaderInsideData())
        return {BinCheck::HeaderOutsideData};
    if (std::all_of(data, data + kErasedBytes, [](uint8_t b) { return b == 0xFF; }))
        return {BinCheck::ErasedHeader};
    if (!ChecksumMatches(data + kChecksummedFrom, kHeaderSize - kChecksummedFrom, headerChecksum))
        return {BinCheck::HeaderChecksum};
    if (format != kFormat)
        return {BinCheck::Format};
    // Must come before the iterator below is formed, since a larger count would point past the
    // 16-element array.
    if (sectionCount > kMaxSections)
        return {BinCheck::TooManySections};

    const auto used = sections.begin() + sectionCount;
    const auto isCode = [](const BinSection& s) { return s.IsNamed("CODE"); };
    if (std::count_if(sections.begin(), used, isCode) != 1)
        return {BinCheck::CodeSection};
    // The count above was exactly one, so find_if cannot return the end iterator here.
    if (std::find_if(sections.begin(), used, isCode)->loadAddress == kNoLoadAddress)
        return {BinCheck::CodeSection};

    for (size_t k = 0; k < sectionCount; ++k) {
        const BinCheckResult result = CheckSection(k);
        if (result.check != BinCheck::Passed)
            return result;
    }
    return {};
}

BinCheckResult CBinFile::CheckSection(size_t k) const
{
    const BinSection& section = sections[k];
    const int index = static_cast<int>(k);
    if (!std::all_of(section.name.begin(), section.name.end(), IsPrintable))
        return {BinCheck::SectionName, index};
    const uint64_t length = section.StoredLength();
    // Added in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits and seem
    // to fit.
    if (uint64_t{section.offset} + length > size)
        return {BinCheck::SectionOutsideData, index};
    // For a compressed section this covers the compressed bytes; nothing is unpacked, so the
    // checksum of the unpacked content is not compared.
    if (!ChecksumMatches(data + section.offset, length, section.StoredDataChecksum()))
        return {BinCheck::SectionChecksum, index};
    return {};
}

}  // namespace Kappel
