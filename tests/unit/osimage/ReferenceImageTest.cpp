/*
 * Holds the OS image embedded as resource "BIN" 101 against two references: the generated file on
 * disk, byte for byte, and fixed expectations for versions, entry offsets and section layout. The
 * layout test validates the whole image first, then opens it as a cab and hands entries 0 and 1 to
 * one helper that walks their sections.
 */
#include "osimage/BinFile.h"
#include "osimage/CabFile.h"
#include "osimage/ImageCheck.h"
#include "platform/resources/Resource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Yields an empty vector when the file cannot be opened, which is why the caller asserts on
// empty() before comparing.
std::vector<uint8_t> ReadFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedResource, IsTheGeneratedImageByteForByteAndOthersAreMissing)
{
    const auto resource = Platform::FindResource("BIN", 101);
    ASSERT_TRUE(resource.has_value());
    const std::vector<uint8_t> file = ReadFile(TESSALY_REFERENCE_IMAGE);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file, std::vector<uint8_t>(resource->data, resource->data + resource->size));

    EXPECT_FALSE(Platform::FindResource("BIN", 105).has_value());
    EXPECT_FALSE(Platform::FindResource("ICON", 101).has_value());
}

struct ExpectedSection {
    const char* name;
    uint32_t size;
    uint32_t loadAddress;
    bool compressed;
};

// Keeps a running offset: the first section must start right after the header, each later one
// where the stored data before it ended, and the last must end exactly at the entry's size. A
// failed ASSERT here leaves only this helper, so the calling test goes on.
void ExpectOsImageFile(const Kappel::CCabFile& cab, size_t entry, uint16_t version, uint16_t build,
                       const std::vector<ExpectedSection>& sections)
{
    const Kappel::CBinFile bin(cab.EntryData(entry), cab.EntrySize(entry));
    EXPECT_TRUE(bin.Validate()) << "entry " << entry;
    EXPECT_EQ(version, bin.Version());
    EXPECT_EQ(build, bin.Build());
    ASSERT_EQ(sections.size(), bin.SectionCount());
    uint32_t next = Kappel::CBinFile::kHeaderSize;
    for (size_t k = 0; k < sections.size(); ++k) {
        const Kappel::BinSection& section = bin.Section(k);
        EXPECT_EQ(std::string(sections[k].name), std::string(section.name.begin(), section.name.end()));
        // A size of 0 in the table means the size is not checked, as for the sections of entry 1.
        if (sections[k].size) {
            EXPECT_EQ(sections[k].size, section.size) << sections[k].name;
        }
        EXPECT_EQ(sections[k].loadAddress, section.loadAddress) << sections[k].name;
        EXPECT_EQ(sections[k].compressed, section.IsCompressed()) << sections[k].name;
        // Asked of uncompressed sections too, so storedSize cannot serve as their length; the
        // offset advances by StoredLength() instead.
        EXPECT_GT(section.size, section.storedSize) << sections[k].name;
        EXPECT_EQ(next, section.offset) << sections[k].name;
        next += section.StoredLength();
    }
    EXPECT_EQ(cab.EntrySize(entry), next);
}

TEST(EmbeddedResource, CarriesTheReferenceLayoutVersionAndBuild)
{
    const auto resource = Platform::FindResource("BIN", 101);
    ASSERT_TRUE(resource.has_value());
    const Kappel::ImageCheckResult result = Kappel::CheckOsImage(resource->data, resource->size);
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(108, result.version);
    EXPECT_EQ(362, result.build);

    EXPECT_GT(resource->size, 1800000u);
    EXPECT_LT(resource->size, 2000000u);
    const Kappel::CCabFile cab(resource->data, resource->size);
    EXPECT_EQ(32u, cab.EntryOffset(0));
    EXPECT_EQ(32u + cab.EntrySize(0), cab.EntryOffset(1));
    EXPECT_EQ(resource->size, cab.EntryOffset(1) + cab.EntrySize(1));
    EXPECT_FALSE(cab.IsEntryPresent(2));
    EXPECT_FALSE(cab.IsEntryPresent(3));

    ExpectOsImageFile(cab, 0, 108, 362,
                      {{"SRAM", 0xFC80, 0x80000000, false},
                       {"CODE", 0x254F40, 0xC0000000, true},
                       {"ARM0", 0x2EC, 0xFFFF0020, false}});
    ExpectOsImageFile(cab, 1, 12, 28,
                      {{"SRAM", 0, 0x80000000, false}, {"CODE", 0, 0xC0000000, true}, {"ARM0", 0, 0xFFFF0020, false}});
}

}  // namespace
