#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OsImageTest {

// A small container built with the writers: entry 0 an OS image file with
// "SRAM", "CODE" (stored compressed) and "ARM0", entry 1 a plain file.
// Helpers address entry 0's header so a test can change one field and, when
// it means to get past the header checksum, reseal it.
struct SmallImage {
    static constexpr size_t kSram = 0, kCode = 1, kArm0 = 2;
    // Offsets inside a section descriptor.
    static constexpr size_t kName = 0, kOffset = 4, kSize = 8, kLoadAddress = 12, kChecksum = 16, kStoredSize = 20,
                            kStoredChecksum = 24;

    SmallImage();

    size_t Bin(size_t headerByte) const { return binOffset + headerByte; }
    size_t Descriptor(size_t section, size_t field) const;
    uint32_t GetDWord(size_t at) const;
    void PutDWord(size_t at, uint32_t value);
    // Where section k's stored data starts in the container.
    size_t StoredData(size_t section) const;
    void Reseal();

    std::vector<uint8_t> bytes;
    std::vector<uint8_t> codeContent;
    size_t binOffset = 0;
    size_t binSize = 0;
};

}  // namespace OsImageTest
