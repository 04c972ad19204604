/*
 * Checks the byte layouts exchanged with USB devices: string descriptors are encoded, then decoded
 * past their two header bytes, and setup packets are turned into eight bytes and back. The
 * decoders are also fed raw arrays that no encoder would produce, to pin down what becomes of
 * broken or unprintable device text.
 */
#include "platform/usb/SetupPacket.h"
#include "platform/usb/StringDescriptor.h"

#include <gtest/gtest.h>

using namespace Platform::USB;

TEST(StringDescriptor, EncodesAndDecodesUtf8ThroughUtf16)
{
    for (const std::string text : {"", "Tessaly", "K\xC3\xB6rvel", "\xE2\x82\xAC 5", "\xF0\x9F\x8E\xB9 keys"}) {
        std::vector<uint8_t> descriptor = EncodeStringDescriptor(text);
        ASSERT_GE(descriptor.size(), 2u);
        // The first byte counts the whole descriptor, header included: "" gives 2, "Tessaly" gives
        // 2 + 7 * 2 = 16.
        EXPECT_EQ(descriptor.size(), descriptor[0]) << text;
        EXPECT_EQ(3, descriptor[1]);
        EXPECT_EQ(text, DecodeUtf16Le(descriptor.data() + 2, descriptor.size() - 2)) << text;
    }
}

TEST(StringDescriptor, LongTextsAreCutToWhatADescriptorHolds)
{
    std::vector<uint8_t> descriptor = EncodeStringDescriptor(std::string(300, 'x'));
    // 300 characters would need 602 bytes, but the length is a single byte and each unit takes
    // two, so 2 + 126 * 2 = 254 is the largest fit.
    EXPECT_EQ(254u, descriptor.size());
    EXPECT_EQ(254, descriptor[0]);
}

TEST(StringDescriptor, MalformedInputBecomesReplacementCharacters)
{
    // Read as units this is 0x0041, the unpaired surrogate 0xD800 and 0x0042; the odd last byte is
    // dropped.
    const uint8_t loneSurrogateAndOddByte[] = {0x41, 0x00, 0x00, 0xD8, 0x42, 0x00, 0x43};
    // The literal is split because \xBD would otherwise take the B as a further hex digit.
    EXPECT_EQ(
        "A\xEF\xBF\xBD"
        "B",
        DecodeUtf16Le(loneSurrogateAndOddByte, sizeof loneSurrogateAndOddByte));
    // Each of the two bytes left of the cut sequence becomes its own replacement character.
    std::vector<uint8_t> cutUtf8 = EncodeStringDescriptor("ab\xE2\x82");
    EXPECT_EQ("ab\xEF\xBF\xBD\xEF\xBF\xBD", DecodeUtf16Le(cutUtf8.data() + 2, cutUtf8.size() - 2));
    const uint8_t latin1[] = {'K', 0xF6, 'r'};
    EXPECT_EQ("K\xC3\xB6r", DecodeLatin1(latin1, sizeof latin1));
}

TEST(StringDescriptor, DeviceTextsEndAtANulAndShowNoControlCharacters)
{
    const uint8_t padded[] = {'K', 0, 'v', 0, 0, 0, 'x', 0};
    EXPECT_EQ("Kv", DecodeUtf16Le(padded, sizeof padded));
    // Newline, 0x9B and 0x7F are each replaced, one for one.
    const uint8_t controls[] = {'a', 0, '\n', 0, 0x9B, 0x00, 0x7F, 0x00, 'b', 0};
    EXPECT_EQ(
        "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
        "b",
        DecodeUtf16Le(controls, sizeof controls));
    // 0x1B is replaced, but 0xA0 lies just past the control range and stays; the zero ends the
    // text before the x.
    const uint8_t latin1[] = {'R', 0x1B, 0xA0, 0, 'x'};
    EXPECT_EQ("R\xEF\xBF\xBD\xC2\xA0", DecodeLatin1(latin1, sizeof latin1));
}

TEST(SetupPacket, WireFormIsLittleEndian)
{
    SetupPacket packet{0xC1, 9, 0x0102, 0x0304, 0x00FF};
    std::array<uint8_t, 8> expected{0xC1, 9, 0x02, 0x01, 0x04, 0x03, 0xFF, 0x00};
    EXPECT_EQ(expected, packet.ToBytes());
    SetupPacket back = SetupPacket::FromBytes(expected.data());
    EXPECT_EQ(0x0102, back.value);
    EXPECT_EQ(0x0304, back.index);
    EXPECT_EQ(0x00FF, back.length);
}
