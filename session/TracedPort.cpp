/*
 * Shows each frame to the listener, when one is set, before the base port handles it.
 */
#include "TracedPort.h"

#include "protocol/decode/FrameDecoder.h"

CTracedPortUSB::CTracedPortUSB(Dromund::USB::CFactory* factory, const Dromund::USB::DeviceFilter& filter,
                               wxEvtHandler* owner)
    : CPortUSB(factory, filter, owner, false)
{
}

CTracedPortUSB::~CTracedPortUSB() = default;

void CTracedPortUSB::SetListener(Listener value)
{
    listener = std::move(value);
    // Made with the first listener and then kept, so a set listener means that a decoder exists;
    // Send() and Receive() rely on this.
    if (listener && !decoder)
        decoder = std::make_unique<Kappel::Decode::CFrameDecoder>();
}

int32_t CTracedPortUSB::Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out)
{
    // The stream counts in bits and the decoder takes bytes: a position of 128 means 16 bytes.
    if (listener)
        listener(true, decoder->Decode(out.GetBuffer(), out.GetPos() / 8));
    return CPortUSB::Send(protocol, out);
}

// Told before the engine acts on it, so that the reply comes before what it
// causes.
int32_t CTracedPortUSB::Receive(Kappel::CBitStreamI& frame)
{
    if (listener)
        listener(false, decoder->Decode(frame.GetBuffer(), static_cast<size_t>(frame.GetSize()) / 8));
    return CPortUSB::Receive(frame);
}
