#include "ScriptedInstrumentPort.h"

#include "protocol/port/ProtocolBase.h"

namespace FuzzTest {

CScriptedInstrumentPort::CScriptedInstrumentPort(uint32_t bufferSize)
{
    deviceInfo.SetInterfaceFunction(0);
    deviceInfo.SetProductId(56);
    deviceInfo.SetBufferSize(bufferSize);
    deviceInfo.SetManufacturer("Korvel");
    deviceInfo.SetDescription("Aurin Tessaly");
    deviceInfo.SetInterfaceType("Aurin Tessaly");
}

CScriptedInstrumentPort::~CScriptedInstrumentPort()
{
    if (open)
        NotifyDisconnect();
}

void CScriptedInstrumentPort::Connect(uint16_t runningMode, uint16_t version, uint16_t build)
{
    if (open)
        return;
    deviceInfo.SetFirmwareKind(runningMode);
    deviceInfo.SetVendorValue4(version);
    deviceInfo.SetVendorValue5(build);
    everConnected = true;
    open = true;
    NotifyConnect();
}

void CScriptedInstrumentPort::Disconnect()
{
    if (!open)
        return;
    open = false;
    pendingSends.clear();
    NotifyDisconnect();
}

void CScriptedInstrumentPort::Deliver(const std::vector<uint8_t>& frame)
{
    if (!open)
        return;
    Kappel::CBitStreamI in(frame.data(), static_cast<int32_t>(frame.size() * 8));
    const int32_t code = Receive(in);
    if (code != Kappel::Port::CPortError::None)
        NotifyError(Kappel::Port::CPortError{static_cast<uint32_t>(code), 0});
}

void CScriptedInstrumentPort::CompleteSends()
{
    std::vector<PendingSend> completed;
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

void CScriptedInstrumentPort::Register(Kappel::Port::CProtocolBase* protocol)
{
    CPortBase::Register(protocol);
    if (open)
        protocol->OnConnect();
}

int32_t CScriptedInstrumentPort::Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out)
{
    if (!open || out.IsOverrun())
        return -1;
    const uint8_t* bytes = out.GetBuffer();
    if (onSent)
        onSent(std::vector<uint8_t>(bytes, bytes + out.GetPos() / 8));
    const int32_t sequence = nextSequence++;
    pendingSends.push_back({protocol, sequence});
    return sequence;
}

int32_t CScriptedInstrumentPort::SendSync(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out)
{
    return Send(protocol, out) < 0 ? 1 : 0;
}

std::string CScriptedInstrumentPort::GetPortErrorText(const Kappel::Port::CPortError& error) const
{
    return "Scripted port error " + std::to_string(error.code);
}

const Dromund::USB::CUSBDeviceInfo* CScriptedInstrumentPort::GetDeviceInfo() const
{
    return everConnected ? &deviceInfo : nullptr;
}

}  // namespace FuzzTest
