/*
 * Turns the image-transfer messages into frames and back. A message with fields writes a header,
 * its fields in wire order and a trailer; its Read mirrors that order, and the two must change
 * together with Fields. The header settles whether the coded fields use the 7-bit form, so it is
 * handled before them. Two messages also change layout with the version of the protocol object,
 * which both ends must therefore agree on. Data blocks follow their length and are passed by
 * pointer, not held in the message.
 */
#include "ITMessages.h"

#include "protocol/port/ProtocolBase.h"
#include "protocol/streams/CodedFields.h"

namespace Kappel::Protocol::IT {

uint32_t CQryInfo::Write(CBitStreamO& out)
{
    return WriteWithoutPayload(out, kType);
}

uint32_t CQryInfo::Read(CBitStreamI& in)
{
    return ReadWithoutPayload(in);
}

// The protocol's own version decides, not the version of a received header.
bool CRpyInfo::HasExtraFields() const
{
    // Write and Read both ask here, so they agree on the layout. In version 2 a region is three
    // coded double words; from version 3 on, eight plain bytes and a fourth double word follow.
    return protocol->GetVersion() >= 3;
}

uint32_t CRpyInfo::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    for (const CRegionList& list : lists) {
        // Each of the three lists sends its count, even when it is 0, since a reader finds the
        // next list only by walking through this one. A count of 20 goes out as 20 with no regions
        // after it.
        WriteCodedWord(sevenBit, out, list.count);
        // A count above 16 goes out without regions, which is how a reader
        // takes it; there are no more than 16 regions to send anyway.
        const uint32_t regions = list.count <= kMaxRegions ? list.count : 0;
        for (uint32_t i = 0; i < regions; ++i) {
            const CRegion& region = list.regions[i];
            WriteCodedDWord(sevenBit, out, region.baseAddress);
            WriteCodedDWord(sevenBit, out, region.sectorCount);
            WriteCodedDWord(sevenBit, out, region.sectorSize);
            if (HasExtraFields()) {
                for (uint8_t byte : region.extraBytes)
                    out.WriteByte(byte);
                WriteCodedDWord(sevenBit, out, region.extraWord);
            }
        }
    }
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CRpyInfo::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    for (CRegionList& list : lists) {
        // The count is kept as received, even above 16, so code that walks the regions must apply
        // the kMaxRegions limit itself.
        list.count = ReadCodedWord(header.sevenBit, in);
        const uint32_t regions = list.count <= kMaxRegions ? list.count : 0;
        // Stops early when the frame ends inside a list. Regions past the count are not touched:
        // they are zero in a new message but keep old values in one that is read twice.
        for (uint32_t i = 0; i < regions && !in.IsOverrun(); ++i) {
            CRegion& region = list.regions[i];
            region.baseAddress = ReadCodedDWord(header.sevenBit, in);
            region.sectorCount = ReadCodedDWord(header.sevenBit, in);
            region.sectorSize = ReadCodedDWord(header.sevenBit, in);
            if (HasExtraFields()) {
                for (uint8_t& byte : region.extraBytes)
                    byte = in.ReadByte();
                region.extraWord = ReadCodedDWord(header.sevenBit, in);
            }
        }
    }
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqXfrBegin::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    // memory is held in 32 bits but travels as a 16-bit word, so its value has to stay within
    // 0xFFFF.
    WriteCodedWord(sevenBit, out, memory);
    WriteCodedWord(sevenBit, out, reserved);
    WriteCodedDWord(sevenBit, out, address);
    WriteCodedDWord(sevenBit, out, length);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqXfrBegin::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    memory = ReadCodedWord(header.sevenBit, in);
    reserved = ReadCodedWord(header.sevenBit, in);
    address = ReadCodedDWord(header.sevenBit, in);
    length = ReadCodedDWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqXfrData::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    // The length goes before the block because the reader needs it to know how much to take.
    WriteCodedDWord(sevenBit, out, length);
    // data must point to at least length bytes that stay valid until this call returns.
    WriteCodedBlock(sevenBit, out, data, length);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqXfrData::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    length = ReadCodedDWord(header.sevenBit, in);
    // Uses the length just decoded, so these two reads cannot change places. The message holds
    // only the pointer; a handler that needs the bytes after its callback has to copy them.
    data = ReadCodedBlock(header.sevenBit, in, length);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqXfrEnd::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    // The field holds 16 bits, so the sum wraps: 258 bytes of 0xFF add up to 65790, which is
    // carried as 254.
    WriteCodedWord(sevenBit, out, checksum);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqXfrEnd::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    checksum = ReadCodedWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqErase::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    WriteCodedWord(sevenBit, out, memory);
    WriteCodedWord(sevenBit, out, reserved);
    // The request has room for one sector, so erasing several takes a request for each.
    WriteCodedDWord(sevenBit, out, sector);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqErase::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    memory = ReadCodedWord(header.sevenBit, in);
    reserved = ReadCodedWord(header.sevenBit, in);
    sector = ReadCodedDWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqReset::Write(CBitStreamO& out)
{
    return WriteWithoutPayload(out, kType);
}

uint32_t CReqReset::Read(CBitStreamI& in)
{
    return ReadWithoutPayload(in);
}

uint32_t CReqChecksum::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    // As a single byte, memory must stay within 0xFF here, while the requests that code it as a
    // word allow 0xFFFF.
    out.WriteByte(memory);
    out.WriteByte(reserved);
    WriteCodedDWord(sevenBit, out, address);
    WriteCodedDWord(sevenBit, out, length);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqChecksum::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    memory = in.ReadByte();
    reserved = in.ReadByte();
    address = ReadCodedDWord(header.sevenBit, in);
    length = ReadCodedDWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CRpyChecksum::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    // The result is a plain byte here, unlike the coded word in CAckBase and the memory
    // acknowledgements, so those layouts cannot be shared.
    out.WriteByte(result);
    WriteCodedDWord(sevenBit, out, checksum);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CRpyChecksum::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    result = in.ReadByte();
    checksum = ReadCodedDWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqMemDump::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    // The payload has the same layout as that of CReqXfrBegin; only the type in the header tells
    // the two apart.
    WriteCodedWord(sevenBit, out, memory);
    WriteCodedWord(sevenBit, out, reserved);
    WriteCodedDWord(sevenBit, out, address);
    WriteCodedDWord(sevenBit, out, length);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqMemDump::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    memory = ReadCodedWord(header.sevenBit, in);
    reserved = ReadCodedWord(header.sevenBit, in);
    address = ReadCodedDWord(header.sevenBit, in);
    length = ReadCodedDWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CAckMemDump::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    WriteCodedWord(sevenBit, out, result);
    // Length and block are written whatever the result is, so a failure reply without data needs a
    // length of 0.
    WriteCodedDWord(sevenBit, out, length);
    WriteCodedBlock(sevenBit, out, data, length);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CAckMemDump::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    result = ReadCodedWord(header.sevenBit, in);
    // The length sits between the result and the block and is read even when the result reports a
    // failure.
    length = ReadCodedDWord(header.sevenBit, in);
    data = ReadCodedBlock(header.sevenBit, in, length);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

bool CReqMemWrite::HasExtraWord() const
{
    // Only version 0 leaves the word out.
    return protocol->GetVersion() >= 1;
}

uint32_t CReqMemWrite::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    WriteCodedWord(sevenBit, out, memory);
    WriteCodedWord(sevenBit, out, reserved);
    WriteCodedDWord(sevenBit, out, address);
    // The word sits in front of the length, so both ends must use the same rule: a reader
    // expecting version 0 would take an extraWord of 5 for a length of 5 and start the block in
    // the wrong place.
    if (HasExtraWord())
        WriteCodedDWord(sevenBit, out, extraWord);
    WriteCodedDWord(sevenBit, out, length);
    WriteCodedBlock(sevenBit, out, data, length);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqMemWrite::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    memory = ReadCodedWord(header.sevenBit, in);
    reserved = ReadCodedWord(header.sevenBit, in);
    address = ReadCodedDWord(header.sevenBit, in);
    // In version 0 extraWord keeps the value it had, which is 0 in a new message.
    if (HasExtraWord())
        extraWord = ReadCodedDWord(header.sevenBit, in);
    length = ReadCodedDWord(header.sevenBit, in);
    data = ReadCodedBlock(header.sevenBit, in, length);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CAckMemWrite::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, kType, &sevenBit);
    WriteCodedWord(sevenBit, out, result);
    // The value after the result is why this acknowledgement has its own class instead of being a
    // CAckOfType.
    WriteCodedDWord(sevenBit, out, value);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CAckMemWrite::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    result = ReadCodedWord(header.sevenBit, in);
    value = ReadCodedDWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqUpdRefChecksum::Write(CBitStreamO& out)
{
    // The request is its type alone; the result comes back in CAckUpdRefChecksum, type 19.
    return WriteWithoutPayload(out, kType);
}

uint32_t CReqUpdRefChecksum::Read(CBitStreamI& in)
{
    return ReadWithoutPayload(in);
}

uint32_t CReqIdentify::Write(CBitStreamO& out)
{
    // Also without fields; its counterpart is CAckIdentify, type 21, which carries only a result.
    return WriteWithoutPayload(out, kType);
}

uint32_t CReqIdentify::Read(CBitStreamI& in)
{
    return ReadWithoutPayload(in);
}

}  // namespace Kappel::Protocol::IT
