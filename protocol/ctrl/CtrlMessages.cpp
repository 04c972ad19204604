/*
 * Turns the control messages into frames and back. A message with fields writes a header, its
 * fields in a fixed order and a trailer, and its Read takes them in the same order, so a change to
 * one side needs the same change in the other and in Fields. The header comes first because it
 * settles whether the frame is in 7-bit form, which the coded fields depend on; messages made of
 * plain bytes pass nullptr and ignore the form. These methods return the stream position in whole
 * bytes, as GetPos counts bits.
 */
#include "CtrlMessages.h"

#include "protocol/streams/CodedFields.h"

namespace Kappel::Protocol::Ctrl {

namespace {

// The 7-bit form keeps bit 7 of every byte clear, so plain bytes are masked.
uint32_t ByteMask(bool sevenBit)
{
    return sevenBit ? 0x7F : 0xFF;
}

}  // namespace

uint32_t CQryVersion::Write(CBitStreamO& out)
{
    return WriteWithoutPayload(out, kType);
}

uint32_t CQryVersion::Read(CBitStreamI& in)
{
    return ReadWithoutPayload(in);
}

uint32_t CRpyVersion::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    // An info0 of 0x85 goes out as 0x05 in the 7-bit form and unchanged otherwise.
    const uint32_t mask = ByteMask(sevenBit);
    out.WriteByte(info0 & mask);
    out.WriteByte(info1 & mask);
    WriteCodedWord(sevenBit, out, info2);
    out.WriteByte(mode & mask);
    out.WriteByte(info4 & mask);
    WriteCodedWord(sevenBit, out, info5);
    WriteCodedWord(sevenBit, out, info6);
    WriteCodedDWord(sevenBit, out, info7);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CRpyVersion::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    // Plain bytes are taken as they arrive; the masking was done by the writer.
    info0 = in.ReadByte();
    info1 = in.ReadByte();
    info2 = ReadCodedWord(header.sevenBit, in);
    mode = in.ReadByte();
    info4 = in.ReadByte();
    info5 = ReadCodedWord(header.sevenBit, in);
    info6 = ReadCodedWord(header.sevenBit, in);
    info7 = ReadCodedDWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CQryProtocol::Write(CBitStreamO& out)
{
    return WriteWithoutPayload(out, kType);
}

uint32_t CQryProtocol::Read(CBitStreamI& in)
{
    return ReadWithoutPayload(in);
}

uint32_t CRpyProtocol::Write(CBitStreamO& out)
{
    WriteHeader(out, kType, nullptr);
    // The number of pairs is not known yet, so a zero byte holds its place and this bit position
    // is kept for filling it in.
    const uint32_t countPos = out.GetPos();
    out.WriteByte(0);
    uint32_t count = 0;
    // Pairs go out in ascending id order, at most 16 of them, so the count fits its byte. With ids
    // 2 and 7 supported in versions 4 and 0, the payload is 2, 2, 4, 7, 0.
    for (uint32_t id = 0; id < kProtocolIds; ++id) {
        if (!supported[id])
            continue;
        out.WriteByte(id);
        out.WriteByte(versions[id]);
        ++count;
    }
    out.WriteBitsAt(countPos, count, 8);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CRpyProtocol::Read(CBitStreamI& in)
{
    ReadHeader(in, nullptr);
    // Clears what an earlier Read left. versions is not cleared, so an entry there means something
    // only where supported is true for the same id.
    supported.fill(false);
    const uint32_t count = in.ReadByte();
    // The count comes from the frame and can be as high as 255, so the loop also stops once the
    // stream has run out.
    for (uint32_t i = 0; i < count && !in.IsOverrun(); ++i) {
        const uint32_t id = in.ReadByte();
        const uint32_t version = in.ReadByte();
        // Both bytes of the pair are already consumed here, so skipping a large id leaves the next
        // pair aligned.
        if (id < kProtocolIds) {
            supported[id] = true;
            versions[id] = version;
        }
    }
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqReboot::Write(CBitStreamO& out)
{
    WriteHeader(out, kType, nullptr);
    // The instrument takes the mode as a 7-bit value whatever the form.
    out.WriteByte(mode & 0x7F);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqReboot::Read(CBitStreamI& in)
{
    ReadHeader(in, nullptr);
    mode = in.ReadByte();
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqBoot::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    // The address is coded, so the form reported by WriteHeader is needed even for this single
    // field.
    WriteCodedDWord(sevenBit, out, address);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqBoot::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    address = ReadCodedDWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CQryVersionSpec::Write(CBitStreamO& out)
{
    WriteHeader(out, kType, nullptr);
    out.WriteByte(mode);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CQryVersionSpec::Read(CBitStreamI& in)
{
    ReadHeader(in, nullptr);
    mode = in.ReadByte();
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CRpyVersionSpec::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    out.WriteByte(result);
    WriteCodedWord(sevenBit, out, version);
    WriteCodedWord(sevenBit, out, build);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CRpyVersionSpec::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    // All three fields are on the wire whatever the result is, so version and build are read even
    // when result says the version is unknown.
    result = in.ReadByte();
    version = ReadCodedWord(header.sevenBit, in);
    build = ReadCodedWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqSetSerial::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    WriteCodedDWord(sevenBit, out, serial);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqSetSerial::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    serial = ReadCodedDWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CAckSetSerial::Write(CBitStreamO& out)
{
    // The result is a plain byte, so the form of the frame does not matter here.
    WriteHeader(out, kType, nullptr);
    out.WriteByte(result);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CAckSetSerial::Read(CBitStreamI& in)
{
    ReadHeader(in, nullptr);
    result = in.ReadByte();
    ReadTrailer(in);
    return in.GetPos() / 8;
}

}  // namespace Kappel::Protocol::Ctrl
