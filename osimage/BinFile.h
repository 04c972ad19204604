#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kappel {

// Why an OS image file was rejected, in the order the checks run.
enum class BinCheck {
    Passed,
    OutsideContainer,   // entry 0 does not lie inside the container; not read
    HeaderOutsideData,  // fewer than 724 bytes
    ErasedHeader,       // first 8 bytes all 0xFF
    HeaderChecksum,
    Format,
    TooManySections,  // more than the 16 descriptors the header holds
    CodeSection,      // not exactly one "CODE", or its load address is 0xFFFFFFFF
    SectionName,
    SectionOutsideData,  // stored data not inside the file
    SectionChecksum,
};

struct BinCheckResult {
    BinCheck check = BinCheck::Passed;
    int section = -1;  // the descriptor that failed, for the per-section checks
};

// One 44-byte section descriptor of the OS image file's header.
struct BinSection {
    std::array<uint8_t, 4> name{};
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t loadAddress = 0;
    uint32_t checksum = 0;
    uint32_t storedSize = 0;
    uint32_t storedChecksum = 0;
    std::array<uint8_t, 16> reserved{};

    bool IsCompressed() const { return storedSize != 0; }
    // What lies in the file and which checksum guards it.
    uint32_t StoredLength() const { return IsCompressed() ? storedSize : size; }
    uint32_t StoredDataChecksum() const { return IsCompressed() ? storedChecksum : checksum; }
    bool IsNamed(const char (&fourChars)[5]) const;
};

// The OS image file (entry 0 of the container): a 724-byte big-endian header
// with up to 16 section descriptors, then the section data. A view over the
// caller's data; everything it checks lies inside (data, size).
class CBinFile {
public:
    static constexpr size_t kHeaderSize = 724;
    static constexpr size_t kMaxSections = 16;
    static constexpr size_t kDescriptorOffset = 20;
    static constexpr size_t kDescriptorSize = 44;
    static constexpr size_t kChecksummedFrom = 8;  // the header checksum covers bytes 8..723
    static constexpr uint8_t kFormat = 1;

    CBinFile(const uint8_t* data, size_t size);

    bool Validate() const { return Check().check == BinCheck::Passed; }
    BinCheckResult Check() const;

    uint16_t Version() const { return version; }
    uint8_t Format() const { return format; }
    uint16_t Build() const { return build; }
    uint16_t HeaderChecksum() const { return headerChecksum; }
    uint8_t SectionCount() const { return sectionCount; }
    const BinSection& Section(size_t k) const { return sections.at(k); }
    bool IsHeaderInsideData() const { return size >= kHeaderSize; }

    const uint8_t* Data() const { return data; }
    size_t Size() const { return size; }

private:
    BinCheckResult CheckSection(size_t k) const;

    uint16_t version = 0;
    uint8_t format = 0;
    uint16_t build = 0;
    uint16_t headerChecksum = 0;
    uint8_t sectionCount = 0;
    std::array<BinSection, kMaxSections> sections{};
    const uint8_t* data;
    size_t size;
};

}  // namespace Kappel
