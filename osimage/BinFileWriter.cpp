/*
 * Builds an OS image file in memory from a layout, as the counterpart of the reader in CBinFile.
 * The header is reserved first as zeros, then each section's data is appended and its descriptor
 * filled in with the offset, sizes and checksums that result. The header checksum is written last
 * because it covers the count and the descriptors. Input that cannot be represented ends in an
 * exception, so no partial file is returned.
 */
#include "BinFileWriter.h"

#include "BinFile.h"
#include "SectionChecksum.h"
#include "protocol/streams/BitStream.h"

#include <zlib.h>

#include <limits>
#include <stdexcept>

namespace Kappel {

namespace {

constexpr size_t kHeaderChecksumOffset = 6;
constexpr size_t kSectionCountOffset = 19;
constexpr size_t kReservedBytes = 16;

void CheckName(const std::string& name)
{
    // Any length but four fails here, before the characters are looked at.
    bool printable = name.size() == 4;
    for (const char c : name)
        printable = printable && c >= 0x20 && c <= 0x7E;
    if (!printable)
        throw std::invalid_argument("section name \"" + name + "\" is not four printable ASCII characters");
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& content)
{
    // The length goes in as the worst-case buffer size and comes back from compress2 as the bytes
    // really written, to which the buffer is then cut.
    uLongf length = compressBound(static_cast<uLong>(content.size()));
    std::vector<uint8_t> stored(length);
    if (compress2(stored.data(), &length, content.data(), static_cast<uLong>(content.size()), Z_BEST_COMPRESSION) !=
        Z_OK)
        throw std::invalid_argument("zlib could not compress a section");
    stored.resize(length);
    return stored;
}

uint32_t ToField(size_t value, const char* what)
{
    if (value > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument(std::string(what) + " does not fit in 32 bits");
    return static_cast<uint32_t>(value);
}

}  // namespace

uint32_t StoredChecksum(const uint8_t* data, size_t length)
{
    // The sum wraps at 32 bits. Bytes 01 02 give 3 and are stored as 0xFFFFFFFC, of which
    // ChecksumMatches compares only 0xFFFC.
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += data[i];
    return ~sum;
}

void SealBinFileHeader(uint8_t* header)
{
    // The checksum field at byte 6 lies before the covered range of 724 - 8 = 716 bytes, so
    // writing it does not alter the sum and sealing twice gives the same header.
    const size_t covered = CBinFile::kHeaderSize - CBinFile::kChecksummedFrom;
    const uint16_t sum = SectionChecksum(header + CBinFile::kChecksummedFrom, covered, 0);
    CBitStreamO out(header, static_cast<int32_t>(CBinFile::kHeaderSize * 8));
    out.SetPos(kHeaderChecksumOffset * 8);
    out.WriteWord(static_cast<uint16_t>(~sum));
}

std::vector<uint8_t> WriteBinFile(const BinFileLayout& layout)
{
    if (layout.sections.size() > CBinFile::kMaxSections)
        throw std::invalid_argument("an OS image file holds at most 16 sections");

    // Bytes 8 to 18 and the unused descriptors are not written later and keep these zeros.
    std::vector<uint8_t> file(CBinFile::kHeaderSize, 0);
    CBitStreamO out(file.data(), static_cast<int32_t>(file.size() * 8));
    out.WriteWord(layout.version);
    out.WriteByte(layout.format);
    out.WriteByte(0);
    out.WriteWord(layout.build);
    out.SetPos(kSectionCountOffset * 8);
    out.WriteByte(static_cast<uint32_t>(layout.sections.size()));

    // The stream is rebuilt after each append because the vector may move.
    for (size_t k = 0; k < layout.sections.size(); ++k) {
        const SectionLayout& section = layout.sections[k];
        CheckName(section.name);
        // Taken before the append, so it is where this section's data will start: 724 for the
        // first one.
        const uint32_t offset = ToField(file.size(), "the OS image file");
        const uint32_t size = ToField(section.content.size(), "a section");
        // Describes the uncompressed content, even when the compressed form is what gets stored.
        const uint32_t checksum = StoredChecksum(section.content.data(), section.content.size());
        uint32_t storedSize = 0;
        uint32_t storedChecksum = 0;
        if (section.compress) {
            // A zlib stream is not empty even for empty content, so storedSize becomes nonzero,
            // which is how the reader recognises a compressed section.
            const std::vector<uint8_t> stored = Compress(section.content);
            storedSize = ToField(stored.size(), "a compressed section");
            storedChecksum = StoredChecksum(stored.data(), stored.size());
            file.insert(file.end(), stored.begin(), stored.end());
        } else {
            file.insert(file.end(), section.content.begin(), section.content.end());
        }
        // Called only for its exception: it checks the end of the appended data, which no later
        // offset would do for the last section.
        ToField(file.size(), "the OS image file");

        CBitStreamO descriptor(file.data(), static_cast<int32_t>(CBinFile::kHeaderSize * 8));
        // Position in bits: the descriptor for k = 1 starts at byte 20 + 44 = 64, bit 512.
        descriptor.SetPos(static_cast<uint32_t>((CBinFile::kDescriptorOffset + k * CBinFile::kDescriptorSize) * 8));
        for (const char c : section.name)
            descriptor.WriteByte(static_cast<uint8_t>(c));
        for (const uint32_t field : {offset, size, section.loadAddress, checksum, storedSize, storedChecksum})
            descriptor.WriteDWord(field);
        for (size_t i = 0; i < kReservedBytes; ++i)
            descriptor.WriteByte(0);
    }
    SealBinFileHeader(file.data());
    return file;
}

}  // namespace Kappel
