/*
 * Passes each outgoing frame that fits its buffer to the sink as its own copy and numbers it from
 * 1.
 */
#include "SimInstrumentPort.h"

namespace Sim {

CSimInstrumentPort::CSimInstrumentPort(uint32_t maxMessageSize, FrameSink sink)
    : maxMessageSize(maxMessageSize), sink(std::move(sink))
{
}

int32_t CSimInstrumentPort::Send(Kappel::Port::CProtocolBase*, Kappel::CBitStreamO& out)
{
    if (out.IsOverrun())
        return -1;
    const uint8_t* bytes = out.GetBuffer();
    // The stream position counts bits, hence the division by 8.
    sink(std::vector<uint8_t>(bytes, bytes + out.GetPos() / 8));
    return nextSequence++;
}

int32_t CSimInstrumentPort::SendSync(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out)
{
    // Turns Send's negative failure into 1 and a sequence number into 0.
    return Send(protocol, out) < 0 ? 1 : 0;
}

std::string CSimInstrumentPort::GetPortErrorText(const Kappel::Port::CPortError& error) const
{
    return "Instrument port error " + std::to_string(error.code);
}

}  // namespace Sim
