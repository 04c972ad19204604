#include "UIMessages.h"

#include <algorithm>
#include <cstring>

namespace Kappel::Protocol::UI {

namespace {

// A count or length inside the payload announces bytes that must all be
// there, also those past a cap that are left unread; a frame cut short or
// carrying a garbage count is rejected like any read past the frame.
void RequireInPayload(CBitStreamI& in, uint32_t payloadEnd, uint64_t bytes)
{
    const uint32_t pos = in.GetPos() / 8;
    if (pos > payloadEnd || bytes > payloadEnd - pos)
        in.MarkOverrun();
}

// Read starts at the first payload byte (the port has consumed the header).
uint32_t PayloadEnd(const CBitStreamI& in, const Port::CMsgHeader& header)
{
    return in.GetPos() / 8 + header.payloadLength;
}

}  // namespace

uint32_t CReqBegin::Write(CBitStreamO& out)
{
    return WriteWithoutPayload(out, kType);
}

uint32_t CReqBegin::Read(CBitStreamI& in)
{
    return ReadWithoutPayload(in);
}

uint32_t CAckBegin::Write(CBitStreamO& out)
{
    WriteHeader(out, kType, nullptr);
    out.WriteDWord(result);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CAckBegin::Read(CBitStreamI& in)
{
    ReadHeader(in, nullptr);
    result = in.ReadDWord();
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqEnd::Write(CBitStreamO& out)
{
    return WriteWithoutPayload(out, kType);
}

uint32_t CReqEnd::Read(CBitStreamI& in)
{
    return ReadWithoutPayload(in);
}

uint32_t CAckEnd::Write(CBitStreamO& out)
{
    WriteHeader(out, kType, nullptr);
    out.WriteDWord(result);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CAckEnd::Read(CBitStreamI& in)
{
    ReadHeader(in, nullptr);
    result = in.ReadDWord();
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CQryInfo::Write(CBitStreamO& out)
{
    return WriteWithoutPayload(out, kType);
}

uint32_t CQryInfo::Read(CBitStreamI& in)
{
    return ReadWithoutPayload(in);
}

uint32_t CRpyInfo::Write(CBitStreamO& out)
{
    WriteHeader(out, kType, nullptr);
    out.WriteDWord(result);
    // The count byte carries the low 8 bits of the count as it stands; no
    // more than eight records ever follow it.
    out.WriteByte(count & 0xFF);
    const uint32_t sent = std::min(count, kMaxItems);
    for (uint32_t i = 0; i < sent; ++i) {
        out.WriteByte(items[i].first);
        out.WriteByte(items[i].second);
        out.WriteByte(items[i].third);
    }
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CRpyInfo::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    const uint32_t payloadEnd = PayloadEnd(in, header);
    result = in.ReadDWord();
    // Instruments announce more records than the eight they send; only a
    // record that would run past the payload makes the reply unreadable.
    count = std::min<uint32_t>(in.ReadByte(), kMaxItems);
    RequireInPayload(in, payloadEnd, 3ull * count);
    for (uint32_t i = 0; i < count; ++i) {
        items[i].first = in.ReadByte();
        items[i].second = in.ReadByte();
        items[i].third = in.ReadByte();
    }
    ReadTrailer(in);
    return in.GetPos() / 8;
}

void CReqText::SetText(std::string_view value)
{
    const size_t length = std::min<size_t>(value.size(), kMaxSent);
    std::copy_n(value.begin(), length, text.begin());
    text[length] = '\0';
}

std::string_view CReqText::GetText() const
{
    return std::string_view(text.data(), strnlen(text.data(), text.size()));
}

uint32_t CReqText::Write(CBitStreamO& out)
{
    WriteHeader(out, kType, nullptr);
    out.WriteByte(first);
    out.WriteByte(second);
    out.WriteByte(third);
    const uint32_t length = static_cast<uint32_t>(strnlen(text.data(), kMaxSent));
    out.WriteDWord(length);
    for (uint32_t i = 0; i < length; ++i)
        out.WriteByte(static_cast<uint8_t>(text[i]));
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqText::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    const uint32_t payloadEnd = PayloadEnd(in, header);
    first = in.ReadByte();
    second = in.ReadByte();
    third = in.ReadByte();
    const uint32_t length = in.ReadDWord();
    RequireInPayload(in, payloadEnd, length);
    const uint32_t kept = std::min(length, kMaxKept);
    for (uint32_t i = 0; i < kept; ++i)
        text[i] = static_cast<char>(in.ReadByte());
    text[kept] = '\0';
    ReadTrailer(in);
    return in.GetPos() / 8;
}

uint32_t CReqProgress::Write(CBitStreamO& out)
{
    WriteHeader(out, kType, nullptr);
    out.WriteByte(first);
    out.WriteByte(second);
    out.WriteByte(third);
    out.WriteByte(percent);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CReqProgress::Read(CBitStreamI& in)
{
    ReadHeader(in, nullptr);
    first = in.ReadByte();
    second = in.ReadByte();
    third = in.ReadByte();
    percent = in.ReadByte();
    ReadTrailer(in);
    return in.GetPos() / 8;
}

}  // namespace Kappel::Protocol::UI
