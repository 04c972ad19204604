/*
 * Encodes and decodes the acknowledgements that carry just a result, sent as one coded word; the
 * frame type comes from the object, because one class serves several types.
 */
#include "AckBase.h"

#include "protocol/streams/CodedFields.h"

namespace Kappel::Protocol::IT {

uint32_t CAckBase::Write(CBitStreamO& out)
{
    bool sevenBit = false;
    WriteHeader(out, type, &sevenBit);
    WriteCodedWord(sevenBit, out, result);
    WriteTrailer(out);
    return out.GetPos() / 8;
}

uint32_t CAckBase::Read(CBitStreamI& in)
{
    Port::CMsgHeader header;
    ReadHeader(in, &header);
    result = ReadCodedWord(header.sevenBit, in);
    ReadTrailer(in);
    return in.GetPos() / 8;
}

}  // namespace Kappel::Protocol::IT
