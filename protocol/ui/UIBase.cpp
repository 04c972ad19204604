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
    return Port::ReadAndDeliver<Msg>(this, frame,
                                     [this, callback](const Msg& message) { (this->*callback)(message); });
}

bool CUIBase::Dispatch(CBitStreamI& frame, uint32_t type)
{
    switch (type) {
    case CReqBegin::kType: return Deliver(frame, &CUIBase::OnReqBegin);
    case CAckBegin::kType: return Deliver(frame, &CUIBase::OnAckBegin);
    case CReqEnd::kType: return Deliver(frame, &CUIBase::OnReqEnd);
    case CAckEnd::kType: return Deliver(frame, &CUIBase::OnAckEnd);
    case CQryInfo::kType: return Deliver(frame, &CUIBase::OnQryInfo);
    case CRpyInfo::kType: return Deliver(frame, &CUIBase::OnRpyInfo);
    case CReqText::kType: return Deliver(frame, &CUIBase::OnReqText);
    case CReqProgress::kType: return Deliver(frame, &CUIBase::OnReqProgress);
    default: return false;
    }
}

}  // namespace Kappel::Protocol::UI
