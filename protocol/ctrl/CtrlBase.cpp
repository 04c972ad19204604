/*
 * Routes a received control frame by its type to the matching callback, or to OnDropped when
 * nothing was delivered.
 */
#include "CtrlBase.h"

namespace Kappel::Protocol::Ctrl {

CCtrlBase::CCtrlBase(Port::CPortBase* port) : CProtocolBase(port, kVersion) {}

void CCtrlBase::OnReceive(CBitStreamI& frame, const Port::CMsgHeader& header)
{
    // The version is tested first, so a frame of another version is never decoded.
    if (header.version != kVersion || !Dispatch(frame, header.type))
        OnDropped(header);
}

void CCtrlBase::OnDropped(const Port::CMsgHeader&) {}

template <typename Msg>
bool CCtrlBase::Deliver(CBitStreamI& frame, void (CCtrlBase::*callback)(const Msg&))
{
    return Port::ReadAndDeliver<Msg>(this, frame, [this, callback](const Msg& message) { (this->*callback)(message); });
}

bool CCtrlBase::Dispatch(CBitStreamI& frame, uint32_t type)
{
    switch (type) {
// QryVersion, for example, becomes a case for CQryVersion::kType that delivers to OnQryVersion.
#define KAPPEL_CTRL_CASE(Name) \
    case C##Name::kType:       \
        return Deliver(frame, &CCtrlBase::On##Name);
        KAPPEL_CTRL_MESSAGES(KAPPEL_CTRL_CASE)
#undef KAPPEL_CTRL_CASE
    default:
        return false;
    }
}

}  // namespace Kappel::Protocol::Ctrl
