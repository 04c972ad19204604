/*
 * Tests the readers from the bottom up: the section checksum, the container's entry table, the OS
 * image header, then CheckOsImage over a whole image. Most tests start from a SmallImage, a valid
 * image built in memory, and change it in one respect. The helpers either leave the header
 * checksum stale or call Reseal to renew it, and that choice decides how far the checks get before
 * one fails. The tables name the exact check and section expected, so they also pin the order of
 * the checks.
 */
#include "SmallImage.h"
#include "osimage/BinFile.h"
#include "osimage/CabFile.h"
#include "osimage/ImageCheck.h"
#include "osimage/ImageTexts.h"
#include "osimage/SectionChecksum.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Kappel::BinCheck;
using Kappel::CabCheck;
using Kappel::ImageFault;
using OsImageTest::SmallImage;

namespace {

// Checks a copy of exactly the given size, so ASan sees any read past it.
Kappel::ImageCheckResult CheckExactCopy(const std::vector<uint8_t>& bytes, size_t size)
{
    // size must not exceed bytes.size(). For size 0 the copy is empty and data() may be null, so
    // CheckOsImage is tried with that as well.
    const std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<long>(size));
    return Kappel::CheckOsImage(copy.data(), copy.size());
}

TEST(SectionChecksum, AddsUnsignedBytesToTheStartAndKeepsSixteenBits)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t start;
        uint16_t expected;
    };
    // With no bytes the start value comes back unchanged. 0xFF and 0x01 add up to 0x0100, where
    // signed bytes would give -1 + 1 = 0. 0xFFFF plus 1 wraps to 0.
    const Case cases[] = {
        {{}, 0x1234, 0x1234},
        {{0xFF, 0x01}, 0, 0x0100},
        {std::vector<uint8_t>(300, 0xFF), 0, 0x2AD4},  // 76500 = 0x12AD4
        {{0x01}, 0xFFFF, 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Kappel::SectionChecksum(c.bytes.data(), c.bytes.size(), c.start));
}

// One container header and the verdict expected for it. Entries left out stay all zero in the
// header, which counts as absent; more than four would write past the 32 header bytes.
struct CabCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // (offset, size), up to four
    CabCheck expected;
};

class CabFileCheck : public testing::TestWithParam<CabCase> {};

// Builds the header by hand, four entries of two 32-bit fields each, most significant byte first:
// a size of 100 becomes 00 00 00 64. Check sees only these 32 bytes, so the verdict depends on the
// fields alone and not on any entry data.
TEST_P(CabFileCheck, AppliesThePresenceAndOverlapRules)
{
    std::vector<uint8_t> header(32, 0);
    size_t at = 0;
    for (const auto& [offset, size] : GetParam().entries) {
        for (const uint32_t field : {offset, size})
            for (int shift = 24; shift >= 0; shift -= 8)
                header[at++] = static_cast<uint8_t>(field >> shift);
    }
    const Kappel::CCabFile cab(header.data(), header.size());
    EXPECT_EQ(GetParam().expected, cab.Check());
    EXPECT_EQ(GetParam().expected == CabCheck::Passed, cab.IsValid());
}

// An entry covers offset up to, but not including, offset + size: {32, 100} ends at 131, so a
// second entry at 131 overlaps and one at 132 only touches. In overlap_in_last_pair, entry 1
// covers 42 to 51 and entry 3 starts at 51 with an absent entry between them, so comparing
// neighbours alone would miss it. The order of the entries in the header does not matter. The
// names become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CabFileCheck,
    testing::Values(
        CabCase{"all_absent", {}, CabCheck::NoEntry}, CabCase{"one_present", {{32, 100}}, CabCheck::Passed},
        CabCase{"size_all_ones_is_absent", {{32, 0xFFFFFFFF}}, CabCheck::NoEntry},
        CabCase{"offset_all_ones_is_absent", {{0xFFFFFFFF, 100}}, CabCheck::NoEntry},
        CabCase{"absent_entries_never_overlap", {{32, 100}, {0xFFFFFFFF, 100}, {40, 0xFFFFFFFF}}, CabCheck::Passed},
        CabCase{"overlap_by_one_byte", {{32, 100}, {131, 10}}, CabCheck::EntriesOverlap},
        CabCase{"touching", {{32, 100}, {132, 10}}, CabCheck::Passed},
        CabCase{"touching_reversed", {{132, 10}, {32, 100}}, CabCheck::Passed},
        CabCase{"overlap_in_last_pair", {{32, 10}, {42, 10}, {0, 0}, {51, 1}}, CabCheck::EntriesOverlap},
        // 0xFFFFFFF0 + 0x20 wraps in 32 bits and would hide this overlap.
        CabCase{"overlap_past_four_gib", {{0xFFFFFFF0, 0x20}, {0xFFFFFFF8, 4}}, CabCheck::EntriesOverlap},
        // Entries are not checked against the container's size.
        CabCase{"entries_past_the_data", {{1000, 100}, {2000, 100}}, CabCheck::Passed}),
    [](const testing::TestParamInfo<CabCase>& info) { return info.param.name; });

TEST(CabFile, ShortHeaderIsInvalidAndEntriesOutsideTheDataHaveNoBytes)
{
    // One byte less than the 32 the header needs.
    const std::vector<uint8_t> shortHeader(31, 0x20);
    EXPECT_EQ(CabCheck::HeaderOutsideData, Kappel::CCabFile(shortHeader.data(), shortHeader.size()).Check());

    const SmallImage image;
    // Only the stated size shrinks; the buffer stays whole. The container still validates, because
    // the entry table is intact, but the entry reaching past the stated size gives null instead of
    // a pointer.
    const Kappel::CCabFile cab(image.bytes.data(), image.bytes.size() - 1);
    EXPECT_TRUE(cab.IsValid());
    // EntryData points into the caller's buffer and makes no copy.
    EXPECT_EQ(image.bytes.data() + 32, cab.EntryData(0));
    EXPECT_EQ(nullptr, cab.EntryData(1));  // its last byte was cut off
}

TEST(BinFile, ReadsTheHeaderFieldsOfTheWrittenImage)
{
    const SmallImage image;
    // The reader gets entry 0 alone, so section offsets count from the start of that entry and not
    // from the container.
    const Kappel::CBinFile bin(image.bytes.data() + image.binOffset, image.binSize);
    EXPECT_TRUE(bin.Validate());
    EXPECT_EQ(108, bin.Version());
    EXPECT_EQ(362, bin.Build());
    EXPECT_EQ(1, bin.Format());
    // An ASSERT, because the lines below index sections 0 and 1.
    ASSERT_EQ(3, bin.SectionCount());
    const Kappel::BinSection& code = bin.Section(1);
    EXPECT_TRUE(code.IsNamed("CODE"));
    EXPECT_EQ(0xC0000000u, code.loadAddress);
    EXPECT_EQ(image.codeContent.size(), code.size);
    EXPECT_TRUE(code.IsCompressed());
    // size is the unpacked length and storedSize the compressed one; the comparison shows that the
    // section really was compressed.
    EXPECT_LT(code.storedSize, code.size);
    // The sections lie back to back. Section 0's size serves here as its length in the file; for
    // CODE, which is compressed, that would be storedSize.
    EXPECT_EQ(bin.Section(0).offset + bin.Section(0).size, code.offset);
}

// One change to a valid image and the result expected from it. section is -1 when the failure
// belongs to no single section, and bin stays Passed when the container is rejected before the OS
// image is looked at.
struct MutationCase {
    const char* name;
    std::function<void(SmallImage&)> mutate;
    ImageFault fault;
    BinCheck bin;
    int section;
};

class ImageMutation : public testing::TestWithParam<MutationCase> {};

TEST_P(ImageMutation, IsJudgedByTheFirstFailingCheck)
{
    // Each case starts from a fresh image, so changes never add up across cases.
    SmallImage image;
    GetParam().mutate(image);
    const Kappel::ImageCheckResult result = CheckExactCopy(image.bytes, image.bytes.size());
    EXPECT_EQ(GetParam().fault, result.fault);
    EXPECT_EQ(GetParam().bin, result.bin.check);
    EXPECT_EQ(GetParam().section, result.bin.section);
}

// Flips the lowest bit, which changes the byte by exactly one, so a 16-bit byte sum over it must
// differ. Nothing is resealed: a checksum covering the byte is stale afterwards.
void FlipByte(SmallImage& image, size_t at)
{
    image.bytes[at] ^= 0x01;
}

// Overwrites the four name bytes, so name must have at least four characters. Resealing lets the
// header checksum pass; otherwise the case would end there and never reach the checks on names and
// on the CODE section.
void Rename(SmallImage& image, size_t section, const char* name)
{
    for (size_t i = 0; i < 4; ++i)
        image.bytes[image.Descriptor(section, SmallImage::kName) + i] = static_cast<uint8_t>(name[i]);
    image.Reseal();
}

// field is one of SmallImage's field constants, a position within the section's descriptor. Reseal
// renews the header checksum but does not correct the section's own values, so a wrong checksum or
// size written here still reaches the section checks.
void SetField(SmallImage& image, size_t section, size_t field, uint32_t value)
{
    image.PutDWord(image.Descriptor(section, field), value);
    image.Reseal();
}

// at counts from the start of the OS image header. Without reseal the case shows whether the
// header checksum covers the byte; with it, how a later check judges the new value.
void SetHeaderByte(SmallImage& image, size_t at, uint8_t value, bool reseal)
{
    image.bytes[image.Bin(at)] = value;
    if (reseal)
        image.Reseal();
}

constexpr ImageFault kBroken = ImageFault::BinFileBroken;
constexpr ImageFault kFine = ImageFault::None;

// Version, build and format can change without a reseal and the header checksum still passes, so
// it does not cover bytes 1, 2 and 4; bytes 8 and 723 are covered. The header takes 724 bytes, so
// an entry of 723 is too short. ARM0 has 44 bytes at the end of the entry, so a size of 45 runs
// one byte past it. entry0_ends_inside_code turns CODE's container position into one within the
// entry by subtracting 32, then adds 10: SRAM still fits, and section 1 is the first to fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageMutation,
    testing::Values(
        MutationCase{"unchanged", [](SmallImage&) {}, kFine, BinCheck::Passed, -1},
        MutationCase{"version_changed", [](SmallImage& i) { SetHeaderByte(i, 1, 109, false); }, kFine, BinCheck::Passed,
                     -1},
        MutationCase{"build_changed", [](SmallImage& i) { SetHeaderByte(i, 4, 0x7F, false); }, kFine, BinCheck::Passed,
                     -1},
        MutationCase{"format_changed", [](SmallImage& i) { SetHeaderByte(i, 2, 2, false); }, kBroken, BinCheck::Format,
                     -1},
        MutationCase{"header_byte_8", [](SmallImage& i) { FlipByte(i, i.Bin(8)); }, kBroken, BinCheck::HeaderChecksum,
                     -1},
        MutationCase{"section_count", [](SmallImage& i) { FlipByte(i, i.Bin(19)); }, kBroken, BinCheck::HeaderChecksum,
                     -1},
        MutationCase{"descriptor_load_address",
                     [](SmallImage& i) { FlipByte(i, i.Descriptor(1, SmallImage::kLoadAddress)); }, kBroken,
                     BinCheck::HeaderChecksum, -1},
        MutationCase{"header_byte_723", [](SmallImage& i) { FlipByte(i, i.Bin(723)); }, kBroken,
                     BinCheck::HeaderChecksum, -1},
        MutationCase{"sram_data", [](SmallImage& i) { FlipByte(i, i.StoredData(SmallImage::kSram) + 17); }, kBroken,
                     BinCheck::SectionChecksum, 0},
        MutationCase{"code_stored_data", [](SmallImage& i) { FlipByte(i, i.StoredData(SmallImage::kCode) + 100); },
                     kBroken, BinCheck::SectionChecksum, 1},
        MutationCase{"arm0_last_byte", [](SmallImage& i) { FlipByte(i, i.StoredData(SmallImage::kArm0) + 43); },
                     kBroken, BinCheck::SectionChecksum, 2},
        MutationCase{"checksum_high_bits",
                     [](SmallImage& i) {
                         // Changes only the upper half of the 32-bit field. The image still
                         // passes, because the sum is 16 bits wide and only the lower half is
                         // compared.
                         SetField(i, SmallImage::kSram, SmallImage::kChecksum,
                                  i.GetDWord(i.Descriptor(SmallImage::kSram, SmallImage::kChecksum)) ^ 0xABCD0000);
                     },
                     kFine, BinCheck::Passed, -1},
        MutationCase{"stored_checksum_high_bits",
                     [](SmallImage& i) {
                         // The same rule for the checksum over the compressed bytes.
                         SetField(
                             i, SmallImage::kCode, SmallImage::kStoredChecksum,
                             i.GetDWord(i.Descriptor(SmallImage::kCode, SmallImage::kStoredChecksum)) ^ 0xFFFF0000);
                     },
                     kFine, BinCheck::Passed, -1},
        MutationCase{"checksum_low_bits",
                     [](SmallImage& i) {
                         // The counterpart in the lower half: one changed bit is enough to fail
                         // the section.
                         SetField(i, SmallImage::kSram, SmallImage::kChecksum,
                                  i.GetDWord(i.Descriptor(SmallImage::kSram, SmallImage::kChecksum)) ^ 1);
                     },
                     kBroken, BinCheck::SectionChecksum, 0},
        // Erased comes first: the checksum is never looked at.
        MutationCase{"erased_header",
                     [](SmallImage& i) {
                         for (size_t b = 0; b < 8; ++b)
                             i.bytes[i.Bin(b)] = 0xFF;
                     },
                     kBroken, BinCheck::ErasedHeader, -1},
        MutationCase{"seven_erased_bytes",
                     [](SmallImage& i) {
                         // Byte 7 keeps its value, so the header does not count as erased. The
                         // format byte is 0xFF here too, yet the checksum is what fails, so it is
                         // judged before the format.
                         for (size_t b = 0; b < 7; ++b)
                             i.bytes[i.Bin(b)] = 0xFF;
                     },
                     kBroken, BinCheck::HeaderChecksum, -1},
        MutationCase{"two_code_sections", [](SmallImage& i) { Rename(i, SmallImage::kSram, "CODE"); }, kBroken,
                     BinCheck::CodeSection, -1},
        MutationCase{"no_code_section", [](SmallImage& i) { Rename(i, SmallImage::kCode, "CODX"); }, kBroken,
                     BinCheck::CodeSection, -1},
        MutationCase{"code_without_load_address",
                     [](SmallImage& i) { SetField(i, SmallImage::kCode, SmallImage::kLoadAddress, 0xFFFFFFFF); },
                     kBroken, BinCheck::CodeSection, -1},
        MutationCase{"no_sections", [](SmallImage& i) { SetHeaderByte(i, 19, 0, true); }, kBroken,
                     BinCheck::CodeSection, -1},
        MutationCase{"seventeen_sections", [](SmallImage& i) { SetHeaderByte(i, 19, 17, true); }, kBroken,
                     BinCheck::TooManySections, -1},
        MutationCase{"name_byte_below_space", [](SmallImage& i) { Rename(i, SmallImage::kArm0, "ARM\x1F"); }, kBroken,
                     BinCheck::SectionName, 2},
        MutationCase{"name_byte_above_tilde", [](SmallImage& i) { Rename(i, SmallImage::kSram, "\x7FRAM"); }, kBroken,
                     BinCheck::SectionName, 0},
        MutationCase{"section_offset_all_ones",
                     [](SmallImage& i) { SetField(i, SmallImage::kArm0, SmallImage::kOffset, 0xFFFFFFFF); }, kBroken,
                     BinCheck::SectionOutsideData, 2},
        MutationCase{"section_one_byte_past_entry",
                     [](SmallImage& i) { SetField(i, SmallImage::kArm0, SmallImage::kSize, 45); }, kBroken,
                     BinCheck::SectionOutsideData, 2},
        MutationCase{"stored_size_all_ones",
                     [](SmallImage& i) { SetField(i, SmallImage::kCode, SmallImage::kStoredSize, 0xFFFFFFFF); },
                     kBroken, BinCheck::SectionOutsideData, 1},
        MutationCase{"container_all_absent", [](SmallImage& i) { std::fill(i.bytes.begin(), i.bytes.begin() + 32, 0); },
                     ImageFault::CabInvalid, BinCheck::Passed, -1},
        MutationCase{"entries_overlap_by_one", [](SmallImage& i) { i.PutDWord(8, i.GetDWord(8) - 1); },
                     ImageFault::CabInvalid, BinCheck::Passed, -1},
        MutationCase{"entry0_offset_zero",
                     [](SmallImage& i) {
                         // Entry 0 now covers bytes 0 to 31, clear of entry 1, so the overlap rule
                         // has nothing to object to. The failure is a parse error and not an
                         // invalid container.
                         i.PutDWord(0, 0);
                         i.PutDWord(4, 32);
                     },
                     ImageFault::CabParseError, BinCheck::Passed, -1},
        MutationCase{"entry0_past_the_container",
                     [](SmallImage& i) {
                         // Entry 1 is made absent first, as the longer entry 0 would otherwise
                         // overlap it and fail the container check. Entry 0 starts at 32 and gets
                         // the whole container's length, so it ends 32 bytes past the data.
                         i.PutDWord(8, 0);
                         i.PutDWord(12, 0);
                         i.PutDWord(4, static_cast<uint32_t>(i.bytes.size()));
                     },
                     kBroken, BinCheck::OutsideContainer, -1},
        MutationCase{"entry0_shorter_than_header", [](SmallImage& i) { i.PutDWord(4, 723); }, kBroken,
                     BinCheck::HeaderOutsideData, -1},
        MutationCase{
            "entry0_ends_inside_code",
            [](SmallImage& i) { i.PutDWord(4, static_cast<uint32_t>(i.StoredData(SmallImage::kCode) - 32 + 10)); },
            kBroken, BinCheck::SectionOutsideData, 1}),
    [](const testing::TestParamInfo<MutationCase>& info) { return info.param.name; });

TEST(ImageCheck, EveryCutIntoEntryZeroIsRejectedWithoutReadingPastTheData)
{
    const SmallImage image;
    // One past the last byte of entry 0. A cut to this size keeps the entry whole, so the first
    // loop stops before it and the second starts with it.
    const size_t entryZeroEnd = image.binOffset + image.binSize;
    for (size_t size = 0; size < entryZeroEnd; ++size)
        EXPECT_FALSE(CheckExactCopy(image.bytes, size).IsValid()) << "cut to " << size << " bytes";
    // Entry 1 is carried along unread, and entries are not held against the
    // container's size, so cutting into it goes unnoticed.
    for (size_t size = entryZeroEnd; size <= image.bytes.size(); ++size)
        EXPECT_TRUE(CheckExactCopy(image.bytes, size).IsValid()) << "cut to " << size << " bytes";
}

// Covers the two halves of a result: version and build are filled in only for a valid image, and a
// text exists only for a fault. A caller can therefore take a null text as success.
TEST(ImageCheck, GivesTheVersionOnlyOfAValidImageAndTheProgramsTextOtherwise)
{
    SmallImage image;
    const Kappel::ImageCheckResult good = Kappel::CheckOsImage(image.bytes.data(), image.bytes.size());
    EXPECT_EQ(108, good.version);
    EXPECT_EQ(362, good.build);
    EXPECT_EQ(nullptr, Kappel::ImageFaultText(good.fault));

    // The texts are spelled out instead of taken from ImageTexts, so a change to a constant there
    // shows up here.
    EXPECT_STREQ("ERROR: Resource CAB-file does not validate.", Kappel::ImageFaultText(ImageFault::CabInvalid));
    EXPECT_STREQ("ERROR: Resource CAB-file parse error.", Kappel::ImageFaultText(ImageFault::CabParseError));
    EXPECT_STREQ("ERROR: OS BinFile seems broken. Checksum does not match.",
                 Kappel::ImageFaultText(ImageFault::BinFileBroken));

    // Header byte 8 is under the header checksum and is not resealed, so the image fails. Its
    // version and build bytes are untouched, yet the result must give 0 for both.
    image.bytes[image.Bin(8)] ^= 0x80;
    const Kappel::ImageCheckResult bad = Kappel::CheckOsImage(image.bytes.data(), image.bytes.size());
    EXPECT_EQ(0, bad.version);
    EXPECT_EQ(0, bad.build);
}

}  // namespace
