#pragma once

#include "FieldReader.h"
#include "FieldWriter.h"
#include "MsgBase.h"

#include <cstdint>

namespace Kappel::Port {

// The one Write and the one Read of every message class Msg: the frame's
// header, the fields Msg::Fields lists in wire order, the trailer. Msg::kType
// is the type in the header; Base is CMsgBase or a base of a group of
// messages with fields in common.
template <typename Msg, typename Base = CMsgBase>
class CMessage : public Base {
public:
    using Base::Base;

    uint32_t Write(Kappel::CBitStreamO& out) override
    {
        bool sevenBit = false;
        this->WriteHeader(out, Msg::kType, &sevenBit);
        CFieldWriter writer(out, sevenBit);
        static_cast<Msg&>(*this).Fields(writer);
        this->WriteTrailer(out);
        return out.GetPos() / 8;
    }

    uint32_t Read(Kappel::CBitStreamI& in) override
    {
        CMsgHeader header;
        this->ReadHeader(in, &header);
        CFieldReader reader(in, header);
        static_cast<Msg&>(*this).Fields(reader);
        this->ReadTrailer(in);
        return in.GetPos() / 8;
    }
};

}  // namespace Kappel::Port
