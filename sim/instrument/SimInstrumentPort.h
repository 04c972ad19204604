#pragma once

#include "protocol/port/PortUSBBase.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Sim {

// The instrument's end of the bulk channel: the same framing as the host's,
// with every frame the instrument sends handed to a sink.
class CSimInstrumentPort : public Kappel::Port::CPortUSBBase {
public:
    using FrameSink = std::function<void(std::vector<uint8_t> frame)>;

    CSimInstrumentPort(uint32_t maxMessageSize, FrameSink sink);

    int32_t Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    int32_t SendSync(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    uint32_t GetMaxMessageSize() const override { return maxMessageSize; }
    std::string GetPortErrorText(const Kappel::Port::CPortError& error) const override;

private:
    uint32_t maxMessageSize;
    FrameSink sink;
    int32_t nextSequence = 1;
};

}  // namespace Sim
