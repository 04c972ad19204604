/*
 * Builds the container in memory once, in the constructor, and then lets tests read and patch it
 * in place by byte position. Descriptor() yields the positions that GetDWord() and PutDWord()
 * take, and Reseal() comes after the last patch.
 */
#include "SmallImage.h"

#include "osimage/BinFileWriter.h"
#include "osimage/CabFileWriter.h"
#include "osimage/SyntheticContent.h"

namespace OsImageTest {

SmallImage::SmallImage()
{
    Kappel::BinFileLayout layout;
    layout.version = 108;
    layout.build = 362;
    codeContent = Kappel::SyntheticContent(4000, 7, 0.3);
    layout.sections = {
        {"SRAM", 0x80000000, Kappel::SyntheticContent(300, 5, 1.0), false},
        {"CODE", 0xC0000000, codeContent, true},
        {"ARM0", 0xFFFF0020, Kappel::SyntheticContent(44, 9, 1.0), false},
    };
    const std::vector<uint8_t> bin = Kappel::WriteBinFile(layout);
    bytes = Kappel::WriteCabFile({bin, std::vector<uint8_t>(50, 0xA5)});
    binOffset = 32;
    binSize = bin.size();
}

size_t SmallImage::Descriptor(size_t section, size_t field) const
{
    // The offset field of CODE, for example, is header byte 20 + 44 * 1 + 4 = 68, which is byte
    // 100 of the container.
    return Bin(20 + 44 * section + field);
}

uint32_t SmallImage::GetDWord(size_t at) const
{
    // Big-endian: the bytes 00 00 01 2C read as 300.
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

void SmallImage::PutDWord(size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

size_t SmallImage::StoredData(size_t section) const
{
    return binOffset + GetDWord(Descriptor(section, kOffset));
}

void SmallImage::Reseal()
{
    Kappel::SealBinFileHeader(bytes.data() + binOffset);
}

}  // namespace OsImageTest
