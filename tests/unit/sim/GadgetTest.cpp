/*
 * Checks the byte blocks a FunctionFS gadget hands to the kernel, the rule for zero-length
 * packets, and the parsing of gadget faults. The descriptor and string blocks are read back by
 * offset with DoubleWordAt, and EndpointsOfSpeed walks one speed's descriptors. The settings tests
 * need no block: they look at the parsed values or at the error text.
 */
#include "sim/gadget/FunctionFsDescriptors.h"
#include "sim/gadget/GadgetSettings.h"

#include <gtest/gtest.h>

#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

#include <string>
#include <vector>

namespace {

using namespace Sim::Gadget;

// Reads a little-endian number: 1, 2, 0, 0 gives 0x201. The top byte is cast before the shift
// because as an int a value from 0x80 up would reach the sign bit. All four bytes must exist,
// since operator[] checks nothing.
uint32_t DoubleWordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

struct Endpoint {
    uint8_t address;
    uint8_t attributes;
    uint16_t packetSize;
};

// The endpoint descriptors of one speed, read back from the block as the
// kernel walks it: each descriptor by its own length.
std::vector<Endpoint> EndpointsOfSpeed(const std::vector<uint8_t>& block, size_t at, uint32_t count)
{
    std::vector<Endpoint> endpoints;
    for (uint32_t i = 0; i < count; ++i) {
        // at() throws beyond the end, so a wrong length byte ends the test instead of reading
        // outside the block.
        const uint8_t length = block.at(at);
        // Byte 1 is the descriptor type. An endpoint has its address in byte 2, attributes in byte
        // 3 and packet size, low byte first, in bytes 4 and 5.
        if (block.at(at + 1) == USB_DT_ENDPOINT)
            endpoints.push_back(
                {block.at(at + 2), block.at(at + 3), static_cast<uint16_t>(block.at(at + 4) | block.at(at + 5) << 8)});
        else
            EXPECT_EQ(USB_DT_INTERFACE, block.at(at + 1)) << "descriptor " << i;
        at += length;
    }
    return endpoints;
}

TEST(GadgetDescriptors, OneVendorInterfaceWithItsThreePipesAtBothSpeeds)
{
    // The block opens with five 32-bit words: magic, length, flags and the descriptor counts for
    // full and high speed. The first descriptor therefore starts at byte 20.
    const std::vector<uint8_t> block = FunctionDescriptors();
    ASSERT_GE(block.size(), 20u);
    EXPECT_EQ(FUNCTIONFS_DESCRIPTORS_MAGIC_V2, DoubleWordAt(block, 0));
    EXPECT_EQ(block.size(), DoubleWordAt(block, 4)) << "the length field";
    // Identification's vendor requests go to the device, not the interface:
    // without this flag FunctionFS never hands them over.
    EXPECT_EQ(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC | FUNCTIONFS_ALL_CTRL_RECIP, DoubleWordAt(block, 8));
    const uint32_t fullSpeed = DoubleWordAt(block, 12);
    const uint32_t highSpeed = DoubleWordAt(block, 16);
    // One interface and three endpoints.
    ASSERT_EQ(4u, fullSpeed);
    ASSERT_EQ(4u, highSpeed);
    EXPECT_EQ(USB_CLASS_VENDOR_SPEC, block[20 + 5]) << "interface class";
    EXPECT_EQ(3, block[20 + 4]) << "endpoints of the interface";

    // 9 + 3 * 7 = 30 bytes for each speed, so the high-speed set starts at byte 50 and the block
    // ends at 80.
    const size_t speedLength = USB_DT_INTERFACE_SIZE + 3 * USB_DT_ENDPOINT_SIZE;
    ASSERT_EQ(20 + 2 * speedLength, block.size());
    const struct {
        size_t at;
        uint16_t bulk;
    } speeds[] = {{20, kFullSpeedBulkPacketSize}, {20 + speedLength, kHighSpeedBulkPacketSize}};
    for (const auto& speed : speeds) {
        const std::vector<Endpoint> endpoints = EndpointsOfSpeed(block, speed.at, 4);
        // Bit 7 of an address means towards the host: 0x81 and 0x82 send, 0x03 receives. Only the
        // bulk packet size differs between the speeds.
        ASSERT_EQ(3u, endpoints.size());
        // The numbers name the files ep1 to ep3, each once.
        EXPECT_EQ(0x81, endpoints[0].address);
        EXPECT_EQ(USB_ENDPOINT_XFER_INT, endpoints[0].attributes);
        EXPECT_EQ(kInterruptPacketSize, endpoints[0].packetSize);
        EXPECT_EQ(0x82, endpoints[1].address);
        EXPECT_EQ(USB_ENDPOINT_XFER_BULK, endpoints[1].attributes);
        EXPECT_EQ(speed.bulk, endpoints[1].packetSize);
        EXPECT_EQ(0x03, endpoints[2].address);
        EXPECT_EQ(USB_ENDPOINT_XFER_BULK, endpoints[2].attributes);
        EXPECT_EQ(speed.bulk, endpoints[2].packetSize);
    }
}

TEST(GadgetDescriptors, StringsHoldTheInterfaceNameInUSEnglish)
{
    const std::vector<uint8_t> block = FunctionStrings("Tessaly");
    EXPECT_EQ(FUNCTIONFS_STRINGS_MAGIC, DoubleWordAt(block, 0));
    EXPECT_EQ(block.size(), DoubleWordAt(block, 4));
    EXPECT_EQ(1u, DoubleWordAt(block, 8)) << "strings";
    EXPECT_EQ(1u, DoubleWordAt(block, 12)) << "languages";
    // The language code 0x0409, low byte first, after a header of four 32-bit words.
    EXPECT_EQ(0x09, block[16]);
    EXPECT_EQ(0x04, block[17]);
    // Length 8 takes in the terminating zero, which belongs to the block.
    EXPECT_EQ(std::string("Tessaly", 8), std::string(block.begin() + 18, block.end()));
}

TEST(GadgetDescriptors, ZeroLengthPacketOnlyAfterWholePacketsShorterThanTheHostsRead)
{
    // A host's read ends when it is full or when a short packet comes. 48640 is 95 whole packets
    // of 512 and below 49152, so an empty packet must end it; 49152 fills the read, and 1000
    // already ends in a short packet.
    const struct {
        size_t length;
        size_t packet;
        bool needed;
    } cases[] = {
        {18, 512, false},   {512, 512, true}, {1024, 512, true}, {1000, 512, false},  {49152, 512, false},
        {48640, 512, true}, {64, 64, true},   {0, 512, false},   {49664, 512, false}, {49151, 512, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.needed, NeedsZeroLengthPacket(c.length, c.packet, 49152)) << c.length << " in " << c.packet;
}

TEST(GadgetSettings, TakesTheInstrumentsFaultsOverRealisticTiming)
{
    const GadgetSettingsResult result = ParseGadgetSettings("unplug=7,erase-ms=0,half-written");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(7u, result.settings.unplugAtRequest);
    EXPECT_EQ(0u, result.settings.eraseMs);
    EXPECT_TRUE(result.settings.halfWritten);
    // A setting the text does not name keeps its realistic value.
    EXPECT_EQ(Sim::SimSettings::Realistic().rebootMs, result.settings.rebootMs);
    EXPECT_TRUE(ParseGadgetSettings("").ok);
}

TEST(GadgetSettings, RefusesWhatOnlyTheComputerCanDoAndWhatIsNoFault)
{
    const struct {
        const char* faults;
        const char* named;
    } cases[] = {
        {"busy", "claim the instrument's interface"},
        {"instruments=2", "--udc"},
        {"moved-port", "another port"},
        {"erase-ms=0,unknown", "unknown fault 'unknown'"},
    };
    // One refused entry refuses the whole text, as the last case shows with a valid erase-ms
    // before the unknown fault.
    for (const auto& c : cases) {
        const GadgetSettingsResult result = ParseGadgetSettings(c.faults);
        EXPECT_FALSE(result.ok) << c.faults;
        EXPECT_NE(std::string::npos, result.error.find(c.named)) << c.faults << ": " << result.error;
    }
}

}  // namespace
