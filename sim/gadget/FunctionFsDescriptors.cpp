/*
 * Builds the two binary blocks FunctionFS expects on endpoint 0 and decides when a bulk transfer
 * needs a closing empty packet. Each block is appended field by field in little-endian order with
 * a zero as its length, which is overwritten once the whole size is known. Nothing is kept between
 * calls.
 */
#include "FunctionFsDescriptors.h"

#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

namespace Sim::Gadget {

namespace {

// Low byte first: 0x0409 becomes 09 04. PutDoubleWord builds on this, so 0x12345678 becomes 78 56
// 34 12.
void PutWord(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutDoubleWord(std::vector<uint8_t>& out, uint32_t value)
{
    PutWord(out, static_cast<uint16_t>(value & 0xFFFF));
    PutWord(out, static_cast<uint16_t>(value >> 16));
}

// Overwrites bytes already in the vector, so at + 4 must not exceed its size.
void SetDoubleWord(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

constexpr uint8_t kInterfaceStringIndex = 1;

// The 3 is the endpoint count and must match the PutEndpoint calls in PutSpeed; the last byte
// refers to the name FunctionStrings supplies.
void PutInterface(std::vector<uint8_t>& out)
{
    out.insert(out.end(),
               {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, 0, 0, 3, USB_CLASS_VENDOR_SPEC, 0, 0, kInterfaceStringIndex});
}

void PutEndpoint(std::vector<uint8_t>& out, uint8_t address, uint8_t attributes, uint16_t packetSize, uint8_t interval)
{
    out.insert(out.end(), {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, address, attributes});
    PutWord(out, packetSize);
    out.push_back(interval);
}

// One speed's descriptors: the interface, then interrupt IN, bulk IN and
// bulk OUT. The interrupt pipe is polled every millisecond at both speeds
// (at high speed the interval counts 2^(n-1) microframes).
void PutSpeed(std::vector<uint8_t>& out, uint16_t bulkPacketSize, uint8_t interruptInterval)
{
    PutInterface(out);
    PutEndpoint(out, kInterruptInEndpoint | USB_DIR_IN, USB_ENDPOINT_XFER_INT, kInterruptPacketSize, interruptInterval);
    PutEndpoint(out, kBulkInEndpoint | USB_DIR_IN, USB_ENDPOINT_XFER_BULK, bulkPacketSize, 0);
    PutEndpoint(out, kBulkOutEndpoint | USB_DIR_OUT, USB_ENDPOINT_XFER_BULK, bulkPacketSize, 0);
}

// One interface and three endpoints. The kernel parses this many descriptors for each speed, so it
// must change together with PutSpeed.
constexpr uint32_t kDescriptorsPerSpeed = 4;

}  // namespace

std::vector<uint8_t> FunctionDescriptors()
{
    std::vector<uint8_t> out;
    PutDoubleWord(out, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    PutDoubleWord(out, 0);  // the length, once known
    PutDoubleWord(out, FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC | FUNCTIONFS_ALL_CTRL_RECIP);
    PutDoubleWord(out, kDescriptorsPerSpeed);
    PutDoubleWord(out, kDescriptorsPerSpeed);
    PutSpeed(out, kFullSpeedBulkPacketSize, 1);
    // Interval 4 means 2^3 = 8 microframes of 125 microseconds, the same millisecond as interval 1
    // at full speed.
    PutSpeed(out, kHighSpeedBulkPacketSize, 4);
    // Offset 4 is the length field, right after the magic. The header takes 5 x 4 = 20 bytes and
    // each speed 9 + 3 x 7 = 30, so 80 is stored.
    SetDoubleWord(out, 4, static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<uint8_t> FunctionStrings(const std::string& interfaceName)
{
    std::vector<uint8_t> out;
    PutDoubleWord(out, FUNCTIONFS_STRINGS_MAGIC);
    PutDoubleWord(out, 0);  // the length, once known
    PutDoubleWord(out, 1);  // strings per language
    PutDoubleWord(out, 1);  // languages
    PutWord(out, 0x0409);
    out.insert(out.end(), interfaceName.begin(), interfaceName.end());
    out.push_back(0);
    // The length counts the header and the closing zero: for the name "ABC", 16 + 2 + 3 + 1 = 22.
    SetDoubleWord(out, 4, static_cast<uint32_t>(out.size()));
    return out;
}

bool NeedsZeroLengthPacket(size_t length, size_t packetSize, size_t largestTransfer)
{
    // With 512-byte packets and a largest transfer of 4096, a length of 1024 needs the extra
    // packet; 1000 does not, as its last packet is short, and neither does 4096. Testing
    // packetSize first also avoids a division by zero.
    return length != 0 && packetSize != 0 && length % packetSize == 0 && length < largestTransfer;
}

}  // namespace Sim::Gadget
