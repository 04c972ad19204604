#include "PortBase.h"

#include "ProtocolBase.h"

namespace Kappel::Port {

CPortBase::CPortBase()
{
    protocols.fill(&CProtocolDummy::Instance());
}

void CPortBase::Register(CProtocolBase* protocol)
{
    const uint32_t id = protocol->GetProtocolId();
    if (id < kProtocolSlots)
        protocols[id] = protocol;
}

void CPortBase::Unregister(CProtocolBase* protocol)
{
    const uint32_t id = protocol->GetProtocolId();
    if (id < kProtocolSlots)
        protocols[id] = &CProtocolDummy::Instance();
}

bool CPortBase::IsRegistered(const CProtocolBase* protocol) const
{
    if (protocol == nullptr)
        return false;
    for (const CProtocolBase* slot : protocols) {
        if (slot == protocol)
            return true;
    }
    return false;
}

// The slots are read live at each step: a handler may unregister or delete a
// protocol (its destructor unregisters it), and the placeholder then takes
// its turn instead.
void CPortBase::NotifyConnect()
{
    for (uint32_t id = 0; id < kProtocolSlots; ++id)
        protocols[id]->OnConnect();
}

void CPortBase::NotifyDisconnect()
{
    for (uint32_t id = 0; id < kProtocolSlots; ++id)
        protocols[id]->OnDisconnect();
}

void CPortBase::NotifyError(const CPortError& error)
{
    for (uint32_t id = 0; id < kProtocolSlots; ++id)
        protocols[id]->OnError(error);
}

std::string CPortBase::GetErrorText(const CPortError& error) const
{
    if (error.code == CPortError::None)
        return std::string();
    if (const char* text = GetCoreErrorText(error.code))
        return text;
    return GetPortErrorText(error);
}

}  // namespace Kappel::Port
