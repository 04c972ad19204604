#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Sim::Gadget {

// The instrument's one vendor interface as FunctionFS takes it from endpoint
// 0: its descriptors for full and high speed, and its strings. The
// endpoint numbers in the descriptors name the files ep1, ep2 and ep3 in
// this order; the device controller picks the addresses the host sees.
enum GadgetEndpoint : uint8_t {
    kInterruptInEndpoint = 1,
    kBulkInEndpoint = 2,
    kBulkOutEndpoint = 3,
};

constexpr uint16_t kFullSpeedBulkPacketSize = 64;
constexpr uint16_t kHighSpeedBulkPacketSize = 512;
constexpr uint16_t kInterruptPacketSize = 16;

// The descriptors block (format 2): the interface and its three endpoints at
// both speeds, with every control request on endpoint 0 handed to the
// function, also those addressed to the device, which identification uses.
std::vector<uint8_t> FunctionDescriptors();

// The strings block: US English, string 1 the interface's name.
std::vector<uint8_t> FunctionStrings(const std::string& interfaceName);

// Whether a bulk IN transfer of length bytes must be followed by a
// zero-length packet so that the host's read ends with it: when it fills
// whole packets and is shorter than the largest transfer the host reads
// (a transfer of that size ends the read by itself). An empty transfer is
// a zero-length packet already.
bool NeedsZeroLengthPacket(size_t length, size_t packetSize, size_t largestTransfer);

}  // namespace Sim::Gadget
