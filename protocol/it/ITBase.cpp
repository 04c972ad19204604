/*
 * Routes a received image-transfer frame by its type to the matching callback, or to OnDropped
 * when nothing was delivered.
 */
#include "ITBase.h"

namespace Kappel::Protocol::IT {

CITBase::CITBase(Port::CPortBase* port, uint32_t version) : CProtocolBase(port, version) {}

void CITBase::OnReceive(CBitStreamI& frame, const Port::CMsgHeader& header)
{
    // The frame's version is checked only against the maximum, not against this object's own,
    // which is the one that decides the version-dependent fields.
    if (header.version > kMaxVersion || !Dispatch(frame, header.type))
        OnDropped(header);
}

void CITBase::OnDropped(const Port::CMsgHeader&) {}

template <typename Msg>
bool CITBase::Deliver(CBitStreamI& frame, void (CITBase::*callback)(const Msg&))
{
    return Port::ReadAndDeliver<Msg>(this, frame, [this, callback](const Msg& message) { (this->*callback)(message); });
}

bool CITBase::Dispatch(CBitStreamI& frame, uint32_t type)
{
    switch (type) {
#define KAPPEL_IT_CASE(Name) \
    case C##Name::kType:     \
        return Deliver(frame, &CITBase::On##Name);
        KAPPEL_IT_MESSAGES(KAPPEL_IT_CASE)
#undef KAPPEL_IT_CASE
    default:
        return false;
    }
}

}  // namespace Kappel::Protocol::IT
