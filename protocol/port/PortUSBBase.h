#pragma once

#include "PortBase.h"

namespace Kappel::Port {

// The frame of the USB bulk channel, one frame per bulk transfer, big-endian:
// total length (CRC included), protocol id, protocol version, message type,
// payload, CRC-16 over everything before it.
class CPortUSBBase : public CPortBase {
public:
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kTrailerSize = 2;
    static constexpr uint32_t kMinFrameSize = kHeaderSize + kTrailerSize;

    // Checks the frame (length, CRC, protocol id) and dispatches it to the
    // protocol in its slot. 0, or the code of the failed check (3, 2, 4).
    int32_t Receive(Kappel::CBitStreamI& frame) override;

    uint32_t GetHeaderSize() const override { return kHeaderSize; }
    uint32_t GetTrailerSize() const override { return kTrailerSize; }

    void ReadHeader(CProtocolBase* protocol, Kappel::CBitStreamI& in, CMsgHeader* out) override;
    void WriteHeader(CProtocolBase* protocol, Kappel::CBitStreamO& out, uint32_t type, bool* sevenBitOut) override;
    void ReadTrailer(CProtocolBase* protocol, Kappel::CBitStreamI& in) override;
    void WriteTrailer(CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
};

}  // namespace Kappel::Port
