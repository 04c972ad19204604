#include "PortUSBBase.h"

#include "Crc16.h"
#include "ProtocolBase.h"

namespace Kappel::Port {

int32_t CPortUSBBase::Receive(Kappel::CBitStreamI& frame)
{
    const uint32_t n = frame.GetSize() > 0 ? static_cast<uint32_t>(frame.GetSize()) / 8 : 0;
    // Too short to hold a header and a CRC: nothing in it can be trusted, and
    // the CRC position would lie before the frame.
    if (n < kMinFrameSize)
        return CPortError::BufferSizeError;
    if (frame.ReadDWord() != n)
        return CPortError::BufferSizeError;
    if (frame.PeekBits(8 * n - 16, 16) != CalcCrc16(frame.GetBuffer(), n - 2))
        return CPortError::MessageCrcError;
    const uint32_t id = frame.ReadDWord();
    if (id >= kProtocolSlots)
        return CPortError::UnknownProtocol;
    const uint32_t version = frame.ReadDWord();
    const uint32_t type = frame.ReadDWord();
    current = CMsgHeader{id, version, type, false, n - kMinFrameSize};
    protocols[id]->OnReceive(frame, current);
    return CPortError::None;
}

void CPortUSBBase::ReadHeader(CProtocolBase*, Kappel::CBitStreamI&, CMsgHeader* out)
{
    if (out)
        *out = current;
}

void CPortUSBBase::WriteHeader(CProtocolBase* protocol, Kappel::CBitStreamO& out, uint32_t type, bool* sevenBitOut)
{
    out.SetPos(32);
    out.WriteDWord(protocol->GetProtocolId());
    out.WriteDWord(protocol->GetVersion());
    out.WriteDWord(type);
    if (sevenBitOut)
        *sevenBitOut = false;
}

void CPortUSBBase::ReadTrailer(CProtocolBase*, Kappel::CBitStreamI& in)
{
    in.ReadWord();
}

void CPortUSBBase::WriteTrailer(CProtocolBase*, Kappel::CBitStreamO& out)
{
    const uint32_t n = out.GetPos() / 8;
    out.WriteBitsAt(0, n + kTrailerSize, 32);
    // A frame that did not fit its buffer gets no CRC over bytes that were
    // never written; the stream stays overrun and the sender refuses it.
    if (out.IsOverrun() || n > static_cast<uint32_t>(out.GetSize()) / 8) {
        out.MarkOverrun();
        return;
    }
    out.WriteWord(CalcCrc16(out.GetBuffer(), n));
}

}  // namespace Kappel::Port
