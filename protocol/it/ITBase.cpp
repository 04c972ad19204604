#include "ITBase.h"

namespace Kappel::Protocol::IT {

CITBase::CITBase(Port::CPortBase* port, uint32_t version) : CProtocolBase(port, version) {}

void CITBase::OnReceive(CBitStreamI& frame, const Port::CMsgHeader& header)
{
    if (header.version > kMaxVersion || !Dispatch(frame, header.type))
        OnDropped(header);
}

void CITBase::OnDropped(const Port::CMsgHeader&) {}

template <typename Msg>
bool CITBase::Deliver(CBitStreamI& frame, void (CITBase::*callback)(const Msg&))
{
    return Port::ReadAndDeliver<Msg>(this, frame,
                                     [this, callback](const Msg& message) { (this->*callback)(message); });
}

bool CITBase::Dispatch(CBitStreamI& frame, uint32_t type)
{
    switch (type) {
    case CQryInfo::kType: return Deliver(frame, &CITBase::OnQryInfo);
    case CRpyInfo::kType: return Deliver(frame, &CITBase::OnRpyInfo);
    case CReqXfrBegin::kType: return Deliver(frame, &CITBase::OnReqXfrBegin);
    case CAckXfrBegin::kType: return Deliver(frame, &CITBase::OnAckXfrBegin);
    case CReqXfrData::kType: return Deliver(frame, &CITBase::OnReqXfrData);
    case CAckXfrData::kType: return Deliver(frame, &CITBase::OnAckXfrData);
    case CReqXfrEnd::kType: return Deliver(frame, &CITBase::OnReqXfrEnd);
    case CAckXfrEnd::kType: return Deliver(frame, &CITBase::OnAckXfrEnd);
    case CReqErase::kType: return Deliver(frame, &CITBase::OnReqErase);
    case CAckErase::kType: return Deliver(frame, &CITBase::OnAckErase);
    case CReqReset::kType: return Deliver(frame, &CITBase::OnReqReset);
    case CAckReset::kType: return Deliver(frame, &CITBase::OnAckReset);
    case CReqChecksum::kType: return Deliver(frame, &CITBase::OnReqChecksum);
    case CRpyChecksum::kType: return Deliver(frame, &CITBase::OnRpyChecksum);
    case CReqMemDump::kType: return Deliver(frame, &CITBase::OnReqMemDump);
    case CAckMemDump::kType: return Deliver(frame, &CITBase::OnAckMemDump);
    case CReqMemWrite::kType: return Deliver(frame, &CITBase::OnReqMemWrite);
    case CAckMemWrite::kType: return Deliver(frame, &CITBase::OnAckMemWrite);
    case CReqUpdRefChecksum::kType: return Deliver(frame, &CITBase::OnReqUpdRefChecksum);
    case CAckUpdRefChecksum::kType: return Deliver(frame, &CITBase::OnAckUpdRefChecksum);
    case CReqIdentify::kType: return Deliver(frame, &CITBase::OnReqIdentify);
    case CAckIdentify::kType: return Deliver(frame, &CITBase::OnAckIdentify);
    default: return false;
    }
}

}  // namespace Kappel::Protocol::IT
