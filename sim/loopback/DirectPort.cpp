/*
 * Keeps the connection state that a derived port drives through Connected, Received and
 * Disconnected. Connected and Disconnected switch the open flag before they notify, so a handler
 * already sees the new state.
 */
#include "DirectPort.h"

#include "protocol/port/ProtocolBase.h"

namespace Sim {

void CDirectPort::Register(Kappel::Port::CProtocolBase* protocol)
{
    CPortBase::Register(protocol);
    if (open)
        protocol->OnConnect();
}

int32_t CDirectPort::SendSync(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out)
{
    // Send gives a sequence number or a negative value on failure, so 7 becomes 0 and -1 becomes
    // 1.
    return Send(protocol, out) < 0 ? 1 : 0;
}

const Dromund::USB::CUSBDeviceInfo* CDirectPort::GetDeviceInfo() const
{
    return everConnected ? &deviceInfo : nullptr;
}

void CDirectPort::Connected(const Dromund::USB::CUSBDeviceInfo& info)
{
    deviceInfo = info;
    everConnected = true;
    open = true;
    NotifyConnect();
}

void CDirectPort::Disconnected()
{
    if (!open)
        return;
    open = false;
    NotifyDisconnect();
}

void CDirectPort::Received(const std::vector<uint8_t>& frame)
{
    if (!open)
        return;
    // The stream length is in bits: a 12-byte frame gives 96.
    Kappel::CBitStreamI in(frame.data(), static_cast<int32_t>(frame.size() * 8));
    const int32_t code = Receive(in);
    if (code != Kappel::Port::CPortError::None)
        NotifyError(Kappel::Port::CPortError{static_cast<uint32_t>(code), 0});
}

bool CDirectPort::CanSend(const Kappel::CBitStreamO& out) const
{
    return open && !out.IsOverrun();
}

}  // namespace Sim
