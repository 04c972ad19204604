/*
 * Checks the coded words, double words and blocks in both their forms, and the MIDI stream views
 * that pack bits seven to a byte. In the plain form a field is an ordinary stream operation; in
 * the seven-bit form its bits are cut into groups of seven from the top, each in a byte with bit 7
 * clear, and the last group is filled up with zeros. One table of examples drives a write test and
 * a read test, and later tests cover empty, oversized and cut-off input.
 */
#include "protocol/streams/CodedFields.h"
#include "protocol/streams/MIDIStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kappel;

namespace {

int32_t Bits(const std::vector<uint8_t>& bytes)
{
    return static_cast<int32_t>(bytes.size() * 8);
}

struct SevenBitCase {
    const char* name;
    // Selects which of the next two fields counts: value for 16 and 32, block for 0.
    int width;  // 16, 32, or 0 for a block
    uint32_t value;
    std::vector<uint8_t> block;
    std::vector<uint8_t> coded;
};

class SevenBitForm : public testing::TestWithParam<SevenBitCase> {};

TEST_P(SevenBitForm, WritesTheCodedBytesAndMovesByWholeBytes)
{
    const SevenBitCase& c = GetParam();
    // Two bytes more than the coded field: the plain byte before it and a guard byte after it.
    std::vector<uint8_t> bytes(c.coded.size() + 2, 0xFF);
    CBitStreamO out(bytes.data(), Bits(bytes));
    out.WriteByte(0x80);  // a plain field before the coded one
    if (c.width == 16)
        WriteCodedWord(true, out, c.value);
    else if (c.width == 32)
        WriteCodedDWord(true, out, c.value);
    else
        WriteCodedBlock(true, out, c.block.data(), static_cast<uint32_t>(c.block.size()));
    // The cursor moves over the filler bits of the last group too, so the next field starts on a
    // whole byte.
    EXPECT_EQ(8 * (1 + c.coded.size()), out.GetPos());
    EXPECT_EQ(c.coded, std::vector<uint8_t>(bytes.begin() + 1, bytes.end() - 1));
    EXPECT_EQ(0xFF, bytes.back()) << "the byte after the field is untouched";
}

TEST_P(SevenBitForm, ReadsTheValueBack)
{
    const SevenBitCase& c = GetParam();
    std::vector<uint8_t> bytes = {0x80};
    bytes.insert(bytes.end(), c.coded.begin(), c.coded.end());
    bytes.push_back(0x42);
    CBitStreamI in(bytes.data(), Bits(bytes));
    in.SetPos(8);
    if (c.width == 16) {
        EXPECT_EQ(c.value, ReadCodedWord(true, in));
    } else if (c.width == 32) {
        EXPECT_EQ(c.value, ReadCodedDWord(true, in));
    } else {
        const uint8_t* block = ReadCodedBlock(true, in, static_cast<uint32_t>(c.block.size()));
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(c.block, std::vector<uint8_t>(block, block + c.block.size()));
    }
    EXPECT_EQ(8 * (1 + c.coded.size()), in.GetPos());
    // Reading the plain byte that follows proves that the coded field consumed its full length and
    // no more.
    EXPECT_EQ(0x42, in.ReadByte());
    EXPECT_FALSE(in.IsOverrun());
}

// 0x1234 is 0001001 0001101 00 in groups of seven; the last two bits are moved to the top of their
// group, which gives 0x09, 0x0D, 0x00. In word_all_ones the same move turns 11 into 1100000, or
// 0x60. Seven bytes hold 56 bits and fill eight groups with no filler.
INSTANTIATE_TEST_SUITE_P(
    Examples, SevenBitForm,
    testing::Values(SevenBitCase{"word_0x1234", 16, 0x1234, {}, {0x09, 0x0D, 0x00}},
                    SevenBitCase{"dword_0x12345678", 32, 0x12345678, {}, {0x09, 0x0D, 0x0A, 0x67, 0x40}},
                    SevenBitCase{"block_abc", 0, 0, {'a', 'b', 'c'}, {0x30, 0x58, 0x4C, 0x30}},
                    SevenBitCase{"seven_0xFF", 0, 0, std::vector<uint8_t>(7, 0xFF), std::vector<uint8_t>(8, 0x7F)},
                    SevenBitCase{"word_all_ones", 16, 0xFFFF, {}, {0x7F, 0x7F, 0x60}},
                    SevenBitCase{"empty_block", 0, 0, {}, {}}),
    [](const testing::TestParamInfo<SevenBitCase>& info) { return info.param.name; });

TEST(CodedFields, PlainFormsAreTheStreamOperations)
{
    std::vector<uint8_t> bytes(9, 0);
    CBitStreamO out(bytes.data(), Bits(bytes));
    WriteCodedWord(false, out, 0x1234);
    WriteCodedDWord(false, out, 0xCAFEBABE);
    const uint8_t block[] = {7, 8, 9};
    WriteCodedBlock(false, out, block, 3);
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0x34, 0xCA, 0xFE, 0xBA, 0xBE, 7, 8, 9}), bytes);

    CBitStreamI in(bytes.data(), Bits(bytes));
    EXPECT_EQ(0x1234, ReadCodedWord(false, in));
    EXPECT_EQ(0xCAFEBABEu, ReadCodedDWord(false, in));
    const uint8_t* read = ReadCodedBlock(false, in, 3);
    EXPECT_EQ(bytes.data() + 6, read) << "a plain block is a pointer into the frame, not a copy";
    EXPECT_EQ(72u, in.GetPos());
}

TEST(CodedFields, EmptyPlainBlockPointsAtTheCursorAndMovesNothing)
{
    const std::vector<uint8_t> bytes = {1, 2, 3};
    CBitStreamI in(bytes.data(), Bits(bytes));
    in.SetPos(16);
    // Bit 16 is the start of the third byte. The result is a valid pointer, so an empty block can
    // be told from a rejected one, which gives null.
    EXPECT_EQ(bytes.data() + 2, ReadCodedBlock(false, in, 0));
    EXPECT_EQ(16u, in.GetPos());
}

TEST(CodedFields, BlocksRunningPastTheFrameAreRejected)
{
    const std::vector<uint8_t> bytes = {1, 2, 3, 4};
    for (bool sevenBit : {false, true}) {
        CBitStreamI in(bytes.data(), Bits(bytes));
        in.SetPos(8);
        // Three bytes are left after the first. The plain block needs four and the coded one five,
        // since 32 bits take five groups.
        EXPECT_EQ(nullptr, ReadCodedBlock(sevenBit, in, 4)) << "sevenBit " << sevenBit;
        EXPECT_TRUE(in.IsOverrun());
    }
    CBitStreamI huge(bytes.data(), Bits(bytes));
    // Eight times this length does not fit in 32 bits, so the bounds check has to hold without
    // relying on a wrapped bit count.
    EXPECT_EQ(nullptr, ReadCodedBlock(false, huge, 0xFFFFFFFFu));
    EXPECT_TRUE(huge.IsOverrun());
}

TEST(CodedFields, SevenBitBlockLongerThanTheSharedBufferIsRejected)
{
    std::vector<uint8_t> bytes(2000, 0x01);
    CBitStreamI in(bytes.data(), Bits(bytes));
    EXPECT_EQ(nullptr, ReadCodedBlock(true, in, kCodedBlockBufferSize + 1));
    EXPECT_TRUE(in.IsOverrun());

    CBitStreamI fits(bytes.data(), Bits(bytes));
    // The limit itself is allowed: a block of exactly kCodedBlockBufferSize bytes is still read,
    // one byte more is not.
    EXPECT_NE(nullptr, ReadCodedBlock(true, fits, kCodedBlockBufferSize));
    EXPECT_FALSE(fits.IsOverrun());
}

TEST(CodedFields, SevenBitFieldsCutShortAreOverrun)
{
    const std::vector<uint8_t> bytes = {0x09, 0x0D, 0x0A};  // a 32-bit field needs five
    CBitStreamI in(bytes.data(), Bits(bytes));
    // The value is ignored on purpose; a cut-off field is reported through the overrun flag alone.
    ReadCodedDWord(true, in);
    EXPECT_TRUE(in.IsOverrun());
}

TEST(CodedFields, RoundTripOfEveryBlockLengthUpToTwenty)
{
    for (uint32_t length = 0; length <= 20; ++length) {
        std::vector<uint8_t> block(length);
        // The cast keeps the low byte, giving 0xF3, 0xE6, 0xD9 and so on, so neighbouring bytes
        // differ and a shifted or swapped byte is noticed.
        for (uint32_t i = 0; i < length; ++i)
            block[i] = static_cast<uint8_t>(0xF3 * (i + 1));
        std::vector<uint8_t> bytes(32, 0xFF);
        CBitStreamO out(bytes.data(), Bits(bytes));
        WriteCodedBlock(true, out, block.data(), length);
        // Eight bits per byte, divided by seven and rounded up: length 0 gives 0, length 7 gives
        // 8, length 8 gives 10 and length 20 gives 23, which fits the 32-byte buffer.
        const uint32_t codedBytes = (8 * length + 6) / 7;
        EXPECT_EQ(8 * codedBytes, out.GetPos()) << "length " << length;
        // The buffer starts as 0xFF, so a coder that left bit 7 alone instead of clearing it would
        // fail here.
        for (uint32_t i = 0; i < codedBytes; ++i)
            EXPECT_EQ(0, bytes[i] & 0x80) << "bit 7 set in byte " << i << " of length " << length;

        CBitStreamI in(bytes.data(), Bits(bytes));
        const uint8_t* read = ReadCodedBlock(true, in, length);
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(block, std::vector<uint8_t>(read, read + length)) << "length " << length;
        EXPECT_EQ(out.GetPos(), in.GetPos());
    }
}

TEST(MIDIStream, ViewsStartAtTheHostCursorByteAndCountBits)
{
    std::vector<uint8_t> bytes = {0xAA, 0x00, 0x00, 0xFF};
    CBitStreamO host(bytes.data(), Bits(bytes));
    host.SetPos(8);
    CMIDIStreamO view(host);
    view.WriteBits(0x7F, 7);
    // The first seven bits filled the low part of the second byte, so this one goes to bit 6 of
    // the third and makes it 0x40. The bit count below leaves out the skipped top bits.
    view.WriteBit(true);
    EXPECT_EQ(8u, view.GetBitCount());
    EXPECT_EQ(1u, view.GetBytesUsed());
    EXPECT_EQ((std::vector<uint8_t>{0xAA, 0x7F, 0x40, 0xFF}), bytes);

    CBitStreamI hostIn(bytes.data(), Bits(bytes));
    hostIn.SetPos(8);
    CMIDIStreamI in(hostIn);
    EXPECT_EQ(0x7Fu, in.ReadBits(7));
    EXPECT_TRUE(in.ReadBit());
    EXPECT_EQ(0u, in.ReadBits(0));
}

}  // namespace
