/*
 * Leaves framing to the port of the message's protocol, so a message class knows no frame layout;
 * protocol and its port must both be non-null here, unlike in CProtocolBase::Send.
 */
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

}  // namespace Kappel::Port
