#pragma once

#include "PortError.h"
#include "protocol/streams/BitStream.h"

#include <cstdint>

namespace Kappel::Port {

class CProtocolBase;

// A message: a small stack value that writes itself as one complete frame and
// reads itself back from a received frame. It never owns the data blocks it
// points to.
//
// Write is WriteHeader, the fields, WriteTrailer, return GetPos()/8; Read is
// ReadHeader, the fields, ReadTrailer, return GetPos()/8. Message classes
// list their fields once and take both from CMessage (Message.h). A Read that
// ran past the received bytes leaves the input stream overrun (see
// CBitStreamI); the family base then drops the message.
class CMsgBase {
public:
    explicit CMsgBase(CProtocolBase* protocol) : protocol(protocol) {}
    virtual ~CMsgBase() = default;

    virtual uint32_t Write(Kappel::CBitStreamO& out) = 0;
    virtual uint32_t Read(Kappel::CBitStreamI& in) = 0;

protected:
    void ReadHeader(Kappel::CBitStreamI& in, CMsgHeader* header);
    void WriteHeader(Kappel::CBitStreamO& out, uint32_t type, bool* sevenBit);
    void ReadTrailer(Kappel::CBitStreamI& in);
    void WriteTrailer(Kappel::CBitStreamO& out);

    CProtocolBase* protocol;
};

}  // namespace Kappel::Port

namespace Kappel::Port {

// What every family base does with a received frame of a known type: build
// the message on the stack bound to the protocol, read it, and hand it to the
// callback only when every field (and the trailer) lay inside the received
// frame. A count or length that runs past the frame leaves the stream overrun
// and the message is dropped without a callback. True when delivered.
template <typename Msg, typename Deliver>
bool ReadAndDeliver(CProtocolBase* protocol, Kappel::CBitStreamI& in, Deliver deliver)
{
    Msg message(protocol);
    message.Read(in);
    if (in.IsOverrun())
        return false;
    deliver(message);
    return true;
}

}  // namespace Kappel::Port
