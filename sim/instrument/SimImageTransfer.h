#pragma once

#include "protocol/it/ITBase.h"

namespace Sim {

class CSimInstrument;

// The instrument's flash over the image-transfer protocol: its layout,
// erasing by sector, the begin / data / end transfer with its checksum, and
// the maintenance requests (reset, checksum, dump, memory write, identify).
// It answers only in update mode; the OS ignores these frames.
class CSimImageTransfer : public Kappel::Protocol::IT::CITBase {
public:
    CSimImageTransfer(Kappel::Port::CPortBase* port, uint32_t version, CSimInstrument& instrument);
    ~CSimImageTransfer() override;

    // The requests; replies are the host's to receive, not the instrument's.
    void OnReqIdentify(const Kappel::Protocol::IT::CReqIdentify& message) override;
    void OnReqUpdRefChecksum(const Kappel::Protocol::IT::CReqUpdRefChecksum& message) override;
    void OnReqChecksum(const Kappel::Protocol::IT::CReqChecksum& message) override;
    void OnReqMemWrite(const Kappel::Protocol::IT::CReqMemWrite& message) override;
    void OnReqMemDump(const Kappel::Protocol::IT::CReqMemDump& message) override;
    void OnReqReset(const Kappel::Protocol::IT::CReqReset& message) override;
    void OnReqErase(const Kappel::Protocol::IT::CReqErase& message) override;
    void OnReqXfrEnd(const Kappel::Protocol::IT::CReqXfrEnd& message) override;
    void OnReqXfrData(const Kappel::Protocol::IT::CReqXfrData& message) override;
    void OnReqXfrBegin(const Kappel::Protocol::IT::CReqXfrBegin& message) override;
    void OnQryInfo(const Kappel::Protocol::IT::CQryInfo& message) override;

private:
    bool InUpdateMode() const;
    // Flash bytes [address, address + length) of memory 0, or nullptr.
    const uint8_t* FlashRange(uint32_t memory, uint32_t address, uint32_t length) const;

    CSimInstrument& instrument;
};

}  // namespace Sim
