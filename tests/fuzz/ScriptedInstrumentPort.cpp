/*
 * Plays the instrument's end of the port for a script. Connect, Disconnect and Deliver pass the
 * instrument's side of events to the base port, while Send hands each outgoing frame to onSent and
 * records the write as pending. The sending protocol hears that its write is done only when the
 * script calls CompleteSends.
 */
#include "ScriptedInstrumentPort.h"

#include "protocol/port/ProtocolBase.h"

namespace FuzzTest {

CScriptedInstrumentPort::CScriptedInstrumentPort(uint32_t bufferSize)
{
    identity.SetInterfaceFunction(0);
    identity.SetProductId(56);
    identity.SetBufferSize(bufferSize);
    identity.SetManufacturer("Korvel");
    identity.SetDescription("Aurin Tessaly");
    identity.SetInterfaceType("Aurin Tessaly");
}

CScriptedInstrumentPort::~CScriptedInstrumentPort()
{
    Disconnected();
}

void CScriptedInstrumentPort::Connect(uint16_t runningMode, uint16_t version, uint16_t build)
{
    if (IsOpen())
        return;
    identity.SetFirmwareKind(runningMode);
    identity.SetVendorValue4(version);
    identity.SetVendorValue5(build);
    Connected(identity);
}

void CScriptedInstrumentPort::Disconnect()
{
    if (!IsOpen())
        return;
    // Writes still pending die with the connection, so a later CompleteSends reports none of them.
    pendingSends.clear();
    Disconnected();
}

void CScriptedInstrumentPort::Deliver(const std::vector<uint8_t>& frame)
{
    Received(frame);
}

void CScriptedInstrumentPort::CompleteSends()
{
    std::vector<PendingSend> completed;
    // Emptying the member first lets an OnSent handler send again: the new write waits for the
    // next call instead of changing the vector under the loop.
    completed.swap(pendingSends);
    for (const PendingSend& send : completed) {
        if (IsRegistered(send.protocol))
            send.protocol->OnSent(send.sequence);
    }
}

Kappel::Port::CProtocolBase* CScriptedInstrumentPort::Registered(uint32_t id) const
{
    Kappel::Port::CProtocolBase* protocol = id < kProtocolSlots ? protocols[id] : nullptr;
    return protocol && protocol->GetProtocolId() == id ? protocol : nullptr;
}

int32_t CScriptedInstrumentPort::Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out)
{
    if (!CanSend(out))
        return -1;
    const uint8_t* bytes = out.GetBuffer();
    // The stream position counts bits: 160 bits give a frame of 20 bytes.
    if (onSent)
        onSent(std::vector<uint8_t>(bytes, bytes + out.GetPos() / 8));
    const int32_t sequence = NextSequence();
    pendingSends.push_back({protocol, sequence});
    return sequence;
}

std::string CScriptedInstrumentPort::GetPortErrorText(const Kappel::Port::CPortError& error) const
{
    return "Scripted port error " + std::to_string(error.code);
}

}  // namespace FuzzTest
