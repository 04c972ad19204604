#include "MsgBase.h"

#include "PortBase.h"
#include "ProtocolBase.h"

namespace Kappel::Port {

void CMsgBase::ReadHeader(Kappel::CBitStreamI& in, CMsgHeader* header)
{
    protocol->GetPort()->ReadHeader(protocol, in, header);
}

void CMsgBase::WriteHeader(Kappel::CBitStreamO& out, uint32_t type, bool* sevenBit)
{
    protocol->GetPort()->WriteHeader(protocol, out, type, sevenBit);
}

void CMsgBase::ReadTrailer(Kappel::CBitStreamI& in)
{
    protocol->GetPort()->ReadTrailer(protocol, in);
}

void CMsgBase::WriteTrailer(Kappel::CBitStreamO& out)
{
    protocol->GetPort()->WriteTrailer(protocol, out);
}

uint32_t CMsgBase::WriteWithoutPayload(Kappel::CBitStreamO& out, uint32_t type)
{
    WriteHeader(out, type, nullptr);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CMsgBase::ReadWithoutPayload(Kappel::CBitStreamI& in)
{
    ReadHeader(in, nullptr);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

}  // namespace Kappel::Port
