#include "CtrlBase.h"

namespace Kappel::Protocol::Ctrl {

CCtrlBase::CCtrlBase(Port::CPortBase* port) : CProtocolBase(port, kVersion) {}

void CCtrlBase::OnReceive(CBitStreamI& frame, const Port::CMsgHeader& header)
{
    if (header.version != kVersion || !Dispatch(frame, header.type))
        OnDropped(header);
}

void CCtrlBase::OnDropped(const Port::CMsgHeader&) {}

template <typename Msg>
bool CCtrlBase::Deliver(CBitStreamI& frame, void (CCtrlBase::*callback)(const Msg&))
{
    return Port::ReadAndDeliver<Msg>(this, frame,
                                     [this, callback](const Msg& message) { (this->*callback)(message); });
}

bool CCtrlBase::Dispatch(CBitStreamI& frame, uint32_t type)
{
    switch (type) {
    case CQryVersion::kType: return Deliver(frame, &CCtrlBase::OnQryVersion);
    case CRpyVersion::kType: return Deliver(frame, &CCtrlBase::OnRpyVersion);
    case CQryProtocol::kType: return Deliver(frame, &CCtrlBase::OnQryProtocol);
    case CRpyProtocol::kType: return Deliver(frame, &CCtrlBase::OnRpyProtocol);
    case CReqReboot::kType: return Deliver(frame, &CCtrlBase::OnReqReboot);
    case CReqBoot::kType: return Deliver(frame, &CCtrlBase::OnReqBoot);
    case CQryVersionSpec::kType: return Deliver(frame, &CCtrlBase::OnQryVersionSpec);
    case CRpyVersionSpec::kType: return Deliver(frame, &CCtrlBase::OnRpyVersionSpec);
    case CReqSetSerial::kType: return Deliver(frame, &CCtrlBase::OnReqSetSerial);
    case CAckSetSerial::kType: return Deliver(frame, &CCtrlBase::OnAckSetSerial);
    default: return false;
    }
}

}  // namespace Kappel::Protocol::Ctrl
