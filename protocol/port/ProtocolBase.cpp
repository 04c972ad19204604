/*
 * Gives protocols empty default notifications and routes sending and error texts through their
 * port.
 */
#include "ProtocolBase.h"

#include "PortBase.h"

namespace Kappel::Port {

CProtocolBase::CProtocolBase(CPortBase* port, uint32_t version) : version(version), port(port) {}

void CProtocolBase::OnSent(int32_t) {}
void CProtocolBase::OnConnect() {}
void CProtocolBase::OnDisconnect() {}
void CProtocolBase::OnError(const CPortError&) {}

int32_t CProtocolBase::Send(Kappel::CBitStreamO& out)
{
    // A protocol without a port, such as the placeholder, reports the same -1 as a write that
    // failed to start.
    return port ? port->Send(this, out) : -1;
}

std::string CProtocolBase::GetErrorText(const CPortError& error) const
{
    return port ? port->GetErrorText(error) : std::string();
}

CProtocolDummy::CProtocolDummy() : CProtocolBase(nullptr, 0) {}

CProtocolDummy& CProtocolDummy::Instance()
{
    // Built on the first call, so CPortBase constructors can rely on it.
    static CProtocolDummy instance;
    return instance;
}

void CProtocolDummy::OnReceive(Kappel::CBitStreamI&, const CMsgHeader&) {}

}  // namespace Kappel::Port
