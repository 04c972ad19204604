/*
 * Checks the image writers by reading their output back through CCabFile and CBinFile, with
 * checksums and inflation recomputed here rather than taken from the library. Further tests cover
 * the input that must be refused with std::invalid_argument and the synthetic content, whose
 * compressed size has to follow the requested share.
 */
#include "SmallImage.h"
#include "osimage/BinFile.h"
#include "osimage/BinFileWriter.h"
#include "osimage/CabFile.h"
#include "osimage/CabFileWriter.h"
#include "osimage/SyntheticContent.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>
#include <stdexcept>
#include <vector>

using OsImageTest::SmallImage;

namespace {

// The sum wraps modulo 2^32 before it is inverted: the bytes 1, 2, 3 give ~6 = 0xFFFFFFF9.
uint32_t ComplementedSum(const uint8_t* data, size_t length)
{
    return ~std::accumulate(data, data + length, uint32_t{0});
}

TEST(ImageWriter, LaysOutEntriesAndSectionsBackToBackWithEveryChecksum)
{
    const SmallImage image;
    const Kappel::CCabFile cab(image.bytes.data(), image.bytes.size());
    EXPECT_EQ(32u, cab.EntryOffset(0));
    EXPECT_EQ(32u + image.binSize, cab.EntryOffset(1));
    EXPECT_EQ(image.bytes.size(), cab.EntryOffset(1) + cab.EntrySize(1));
    // The container has four entry slots; the two without a file must read as zero.
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(0u, cab.EntryOffset(i));
        EXPECT_EQ(0u, cab.EntrySize(i));
    }

    const Kappel::CBinFile bin(cab.EntryData(0), cab.EntrySize(0));
    uint32_t next = Kappel::CBinFile::kHeaderSize;
    for (size_t k = 0; k < bin.SectionCount(); ++k) {
        const Kappel::BinSection& section = bin.Section(k);
        EXPECT_EQ(next, section.offset) << "section " << k;
        next += section.StoredLength();
        // Summed over the bytes as stored, so for CODE over the compressed data.
        EXPECT_EQ(ComplementedSum(bin.Data() + section.offset, section.StoredLength()), section.StoredDataChecksum());
    }
    EXPECT_EQ(image.binSize, next);

    // CODE: "checksum" guards the unpacked content, which inflates back exactly.
    const Kappel::BinSection& code = bin.Section(SmallImage::kCode);
    EXPECT_EQ(ComplementedSum(image.codeContent.data(), image.codeContent.size()), code.checksum);
    std::vector<uint8_t> inflated(code.size);
    // In and out: uncompress() takes the room in the buffer and leaves the number of bytes
    // written.
    uLongf inflatedSize = code.size;
    ASSERT_EQ(Z_OK, uncompress(inflated.data(), &inflatedSize, bin.Data() + code.offset, code.storedSize));
    EXPECT_EQ(image.codeContent, inflated);
}

TEST(ImageWriter, RefusesWhatTheFormatCannotHold)
{
    // Varies only the name; the load address, data and compression flag stay the same for each
    // case.
    const auto withName = [](const char* name) {
        Kappel::BinFileLayout layout;
        layout.sections = {{name, 0, {1, 2, 3}, false}};
        return layout;
    };
    for (const char* name : {"COD", "CODES", "CO\x01E",
                             "CO\x7F"
                             "E"})
        EXPECT_THROW(Kappel::WriteBinFile(withName(name)), std::invalid_argument) << name;

    Kappel::BinFileLayout seventeen;
    seventeen.sections.assign(17, {"SRAM", 0, {1}, false});
    EXPECT_THROW(Kappel::WriteBinFile(seventeen), std::invalid_argument);

    const std::vector<uint8_t> file(10, 1);
    // Refused in turn: no file at all, a fifth file for four slots, and an empty file next to a
    // good one.
    EXPECT_THROW(Kappel::WriteCabFile({}), std::invalid_argument);
    EXPECT_THROW(Kappel::WriteCabFile({file, file, file, file, file}), std::invalid_argument);
    EXPECT_THROW(Kappel::WriteCabFile({file, {}}), std::invalid_argument);
}

TEST(SyntheticContent, IsDeterministicAndAsCompressibleAsAsked)
{
    const std::vector<uint8_t> content = Kappel::SyntheticContent(100000, 42, 0.5);
    EXPECT_EQ(100000u, content.size());
    EXPECT_EQ(content, Kappel::SyntheticContent(100000, 42, 0.5));
    EXPECT_NE(content, Kappel::SyntheticContent(100000, 43, 0.5));

    struct Case {
        double share;
        double minRatio, maxRatio;
    };
    // The bounds are for stored size over original size: a share of 0.5 must store 45000 to 60000
    // of the 100000 bytes. The last upper bound lies above 1 because deflate adds a little to data
    // it cannot shrink.
    for (const Case c : {Case{0.0, 0.0, 0.05}, Case{0.5, 0.45, 0.6}, Case{1.0, 0.98, 1.01}}) {
        Kappel::BinFileLayout layout;
        layout.sections = {{"CODE", 0, Kappel::SyntheticContent(100000, 1, c.share), true}};
        const std::vector<uint8_t> bin = Kappel::WriteBinFile(layout);
        // storedSize is copied out within this one expression, while the temporary CBinFile still
        // exists.
        const double ratio =
            static_cast<double>(Kappel::CBinFile(bin.data(), bin.size()).Section(0).storedSize) / 100000;
        EXPECT_GE(ratio, c.minRatio) << "share " << c.share;
        EXPECT_LE(ratio, c.maxRatio) << "share " << c.share;
    }
    EXPECT_THROW(Kappel::SyntheticContent(10, 1, 1.5), std::invalid_argument);
}

}  // namespace
