/*
 * Routes a received frame to the callback for its message type. The version is compared first, so
 * a frame of another version is never parsed, and whatever Dispatch() reports as undelivered ends
 * in OnDropped().
 */
#include "UIBase.h"

namespace Kappel::Protocol::UI {

CUIBase::CUIBase(Port::CPortBase* port) : CProtocolBase(port, kVersion) {}

void CUIBase::OnReceive(CBitStreamI& frame, const Port::CMsgHeader& header)
{
    if (header.version != kVersion || !Dispatch(frame, header.type))
        OnDropped(header);
}

void CUIBase::OnDropped(const Port::CMsgHeader&) {}

template <typename Msg>
bool CUIBase::Deliver(CBitStreamI& frame, void (CUIBase::*callback)(const Msg&))
{
    return Port::ReadAndDeliver<Msg>(this, frame, [this, callback](const Msg& message) { (this->*callback)(message); });
}

bool CUIBase::Dispatch(CBitStreamI& frame, uint32_t type)
{
    switch (type) {
#define KAPPEL_UI_CASE(Name) \
    case C##Name::kType:     \
        return Deliver(frame, &CUIBase::On##Name);
        // Expands to one case per listed message, so a new list entry is dispatched without a
        // change here.
        KAPPEL_UI_MESSAGES(KAPPEL_UI_CASE)
#undef KAPPEL_UI_CASE
    default:
        return false;
    }
}

}  // namespace Kappel::Protocol::UI
