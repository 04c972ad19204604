/*
 * Converts a SETUP packet to and from its eight bytes with each 16-bit field low byte first, so
 * FromBytes undoes ToBytes.
 */
#include "SetupPacket.h"

namespace Platform::USB {

std::array<uint8_t, SetupPacket::kSize> SetupPacket::ToBytes() const
{
    return {requestType,
            request,
            static_cast<uint8_t>(value & 0xFF),
            static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(index & 0xFF),
            static_cast<uint8_t>(index >> 8),
            static_cast<uint8_t>(length & 0xFF),
            static_cast<uint8_t>(length >> 8)};
}

SetupPacket SetupPacket::FromBytes(const uint8_t* bytes)
{
    // The caller must supply at least kSize readable bytes, as all eight are read.
    SetupPacket packet;
    packet.requestType = bytes[0];
    packet.request = bytes[1];
    // Bytes 02 03 give 0x0302.
    packet.value = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    packet.index = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
    packet.length = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
    return packet;
}

}  // namespace Platform::USB
