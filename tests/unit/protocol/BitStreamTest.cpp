/*
 * Pins down the bit order, cursor and overrun behaviour of CBitStreamI and CBitStreamO on small
 * byte arrays. Two parameterised suites run tables of reads and writes at chosen cursors; the
 * single tests after them cover access at a given position, seeking and the end of the stream.
 * Both streams count in bits from the top bit of the first byte. The output stream works directly
 * in the caller's memory, so the write tests compare that memory afterwards.
 */
#include "protocol/streams/BitStream.h"

#include <gtest/gtest.h>

#include <vector>

using Kappel::CBitStreamI;
using Kappel::CBitStreamO;

namespace {

// The streams take their size as a signed count of bits, not bytes.
int32_t Bits(const std::vector<uint8_t>& bytes)
{
    return static_cast<int32_t>(bytes.size() * 8);
}

struct ReadCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t cursor;
    int width;  // 8, 16 or 32
    uint32_t expected;
};

class BitStreamRead : public testing::TestWithParam<ReadCase> {};

TEST_P(BitStreamRead, ReadsBigEndianMostSignificantBitFirst)
{
    const ReadCase& c = GetParam();
    CBitStreamI in(c.bytes.data(), Bits(c.bytes));
    in.SetPos(c.cursor);
    uint32_t value = 0;
    switch (c.width) {
    case 8:
        value = in.ReadByte();
        break;
    case 16:
        value = in.ReadWord();
        break;
    default:
        value = in.ReadDWord();
        break;
    }
    EXPECT_EQ(c.expected, value);
    EXPECT_EQ(c.cursor + c.width, in.GetPos());
    EXPECT_FALSE(in.IsOverrun());
}

// Unaligned cases join bits of neighbouring bytes. byte_at_bit_3 takes the low five bits of the
// first byte and the top three of the second, all ones, hence 0xFF. dword_at_bit_1 covers bits 1
// to 32, so the top bit of the fifth byte becomes the lowest bit of the value.
INSTANTIATE_TEST_SUITE_P(Cases, BitStreamRead,
                         testing::Values(ReadCase{"word_aligned", {0x12, 0x34}, 0, 16, 0x1234},
                                         ReadCase{"word_at_nibble", {0x01, 0x23, 0x45}, 4, 16, 0x1234},
                                         ReadCase{"byte_at_bit_3", {0b00011111, 0b11100000}, 3, 8, 0xFF},
                                         ReadCase{"dword_aligned", {0xDE, 0xAD, 0xBE, 0xEF}, 0, 32, 0xDEADBEEF},
                                         ReadCase{"dword_at_bit_1", {0x00, 0x00, 0x00, 0x00, 0x80}, 1, 32, 0x00000001}),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

struct WriteCase {
    const char* name;
    std::vector<uint8_t> before;
    uint32_t cursor;
    int width;
    // May have more bits than the width; the surplus high bits must not reach the stream.
    uint32_t value;
    std::vector<uint8_t> after;
};

class BitStreamWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(BitStreamWrite, ChangesOnlyTheBitsItCovers)
{
    const WriteCase& c = GetParam();
    std::vector<uint8_t> bytes = c.before;
    CBitStreamO out(bytes.data(), Bits(bytes));
    out.SetPos(c.cursor);
    switch (c.width) {
    case 8:
        out.WriteByte(c.value);
        break;
    case 16:
        out.WriteWord(c.value);
        break;
    default:
        out.WriteDWord(c.value);
        break;
    }
    EXPECT_EQ(c.after, bytes);
    EXPECT_EQ(c.cursor + c.width, out.GetPos());
    EXPECT_FALSE(out.IsOverrun());
}

// The bytes before are mostly not zero, so a write that spills over its edges shows.
// byte_keeps_neighbours clears bits 3 to 10: the top three bits of the first byte stay (0xE0) and
// so do the low five of the second (0x1F). Of 0x1A5 a byte write keeps 0xA5.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitStreamWrite,
    testing::Values(
        WriteCase{"word_aligned", {0, 0}, 0, 16, 0x1234, {0x12, 0x34}},
        WriteCase{"word_at_nibble", {0xAA, 0xAA, 0xAA}, 4, 16, 0x1234, {0xA1, 0x23, 0x4A}},
        WriteCase{"byte_keeps_neighbours", {0xFF, 0xFF}, 3, 8, 0x00, {0xE0, 0x1F}},
        WriteCase{"byte_high_bits_ignored", {0x00}, 0, 8, 0x1A5, {0xA5}},
        WriteCase{"dword_at_bit_2", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 2, 32, 0x00000000, {0xC0, 0x00, 0x00, 0x00, 0x3F}}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(BitStream, WriteBitsAtFillsInALengthWithoutMovingTheCursor)
{
    std::vector<uint8_t> bytes(20, 0x55);
    CBitStreamO out(bytes.data(), Bits(bytes));
    for (int i = 0; i < 16; ++i)
        out.WriteByte(0xEE);
    // Fills the first four bytes after the rest is written, as a sender does with a length it
    // learns last. The cursor stays at 16 * 8 = 128, so writing could go on from there.
    out.WriteBitsAt(0, 0x00000012, 32);
    EXPECT_EQ(128u, out.GetPos());
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x00, 0x12, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                           0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x55, 0x55, 0x55, 0x55};
    EXPECT_EQ(expected, bytes);
}

TEST(BitStream, WriteBitsAtOddWidthsAndPositions)
{
    std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF};
    CBitStreamO out(bytes.data(), Bits(bytes));
    out.WriteBitsAt(5, 0x0, 11);  // clears bits 5..15
    EXPECT_EQ((std::vector<uint8_t>{0xF8, 0x00, 0xFF}), bytes);
    // The first byte is 11111000 here. Bits 6 and 7 become 1 and 0, giving 0xFA, and bit 8 is the
    // top bit of the second byte, giving 0x80.
    out.WriteBitsAt(6, 0x5, 3);  // 101 at bits 6..8
    EXPECT_EQ((std::vector<uint8_t>{0xFA, 0x80, 0xFF}), bytes);
    EXPECT_EQ(0u, out.GetPos());
}

TEST(BitStream, PeekBitsReadsTheLastTwoBytesWithoutMoving)
{
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 0xAB, 0xCD};
    CBitStreamI in(bytes.data(), Bits(bytes));
    in.SetPos(8);
    // The position is 7 * 8 - 16 = 40, the start of the sixth byte, whatever the cursor says.
    EXPECT_EQ(0xABCDu, in.PeekBits(static_cast<uint32_t>(bytes.size()) * 8 - 16, 16));
    EXPECT_EQ(8u, in.GetPos());
    EXPECT_EQ(0x1u, in.PeekBits(5, 3));
    // Bits 12 to 16 are the low half of 0x02 (0010) and the top bit of 0x03 (0), together 00100.
    EXPECT_EQ(0x04u, in.PeekBits(12, 5));
    EXPECT_EQ(0x01020304u, in.PeekBits(0, 32));
}

TEST(BitStream, SetPosReturnsThePreviousCursor)
{
    uint8_t byte = 0;
    CBitStreamI in(&byte, 8);
    CBitStreamO out(&byte, 8);
    // The returned old cursor lets a caller jump elsewhere and come back.
    EXPECT_EQ(0u, in.SetPos(5));
    EXPECT_EQ(5u, in.SetPos(1));
    EXPECT_EQ(0u, out.SetPos(7));
    EXPECT_EQ(7u, out.SetPos(0));
}

TEST(BitStream, ReadsPastTheEndGiveZerosAndStayOverrun)
{
    const std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF};
    CBitStreamI in(bytes.data(), Bits(bytes));
    in.SetPos(16);
    // Eight of the sixteen bits exist; they keep their place at the top of the word and the
    // lacking ones read as zero.
    EXPECT_EQ(0xFF00u, in.ReadWord());
    EXPECT_TRUE(in.IsOverrun());
    // Going back makes reads work again but does not clear the flag, so one check after a whole
    // message is enough to find a short read.
    in.SetPos(0);
    EXPECT_EQ(0xFFu, in.ReadByte());
    EXPECT_TRUE(in.IsOverrun()) << "the overrun flag is sticky";
}

TEST(BitStream, WritesPastTheEndAreDroppedAndMarked)
{
    std::vector<uint8_t> storage = {0x11, 0x22, 0x33};
    CBitStreamO out(storage.data(), 16);  // the stream owns only two bytes
    out.SetPos(8);
    out.WriteWord(0xAAAA);
    EXPECT_TRUE(out.IsOverrun());
    // The half of the word that fits is written and the rest is dropped. 0x33 lies in the vector
    // but outside the stream and must survive.
    EXPECT_EQ((std::vector<uint8_t>{0x11, 0xAA, 0x33}), storage);
}

// A block written whole must leave exactly what writing it byte by byte
// leaves: the same bytes, cursor and overrun, at any start and at the end.
TEST(BitStream, WriteBytesMatchesWritingEachByte)
{
    const std::vector<uint8_t> block = {0x81, 0x42, 0xC3, 0x24, 0xA5};
    // The streams end at bit 64. Five bytes from bit 24 end exactly there, while from bit 40 only
    // three of them fit. Start 72 is behind the stream but still inside the ten-byte vector, so a
    // stray write would show up in the comparison.
    const struct {
        const char* name;
        uint32_t start;
        uint32_t length;
    } cases[] = {
        {"aligned, inside", 8, 5},
        {"aligned, up to the end", 24, 5},
        {"aligned, past the end", 40, 5},
        {"aligned, behind the end", 72, 3},
        {"unaligned, inside", 11, 5},
        {"unaligned, past the end", 45, 5},
        {"empty", 16, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> whole(10, 0x5A);
        std::vector<uint8_t> each(10, 0x5A);
        CBitStreamO wholeOut(whole.data(), 8 * 8);  // the streams own eight of the ten bytes
        CBitStreamO eachOut(each.data(), 8 * 8);
        wholeOut.SetPos(c.start);
        eachOut.SetPos(c.start);
        wholeOut.WriteBytes(block.data(), c.length);
        for (uint32_t i = 0; i < c.length; ++i)
            eachOut.WriteByte(block[i]);
        EXPECT_EQ(each, whole) << c.name;
        EXPECT_EQ(eachOut.GetPos(), wholeOut.GetPos()) << c.name;
        EXPECT_EQ(eachOut.IsOverrun(), wholeOut.IsOverrun()) << c.name;
    }
}

}  // namespace
