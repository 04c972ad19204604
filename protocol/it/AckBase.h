#pragma once

#include "protocol/port/Message.h"

#include <cstdint>

namespace Kappel::Protocol::IT {

// An acknowledgement whose only payload is its result: 0 success, anything
// else failure. 21 until a received one has been read, so a message that was
// never filled in does not pass for a success.
class CAckBase : public Port::CMsgBase {
public:
    static constexpr uint32_t kUnsetResult = 21;

    CAckBase(Port::CProtocolBase* protocol, uint32_t type) : CMsgBase(protocol), type(type) {}

    template <class V>
    void Fields(V& v)
    {
        v.CodedWord("result", result);
    }

    uint32_t type;
    uint32_t result = kUnsetResult;
};

template <uint32_t Type>
class CAckOfType : public Port::CMessage<CAckOfType<Type>, CAckBase> {
public:
    static constexpr uint32_t kType = Type;
    explicit CAckOfType(Port::CProtocolBase* protocol) : Port::CMessage<CAckOfType<Type>, CAckBase>(protocol, Type) {}
};

class CAckXfrBegin : public CAckOfType<3> {
public:
    using CAckOfType::CAckOfType;
};
class CAckXfrData : public CAckOfType<5> {
public:
    using CAckOfType::CAckOfType;
};
class CAckXfrEnd : public CAckOfType<7> {
public:
    using CAckOfType::CAckOfType;
};
class CAckErase : public CAckOfType<9> {
public:
    using CAckOfType::CAckOfType;
};
class CAckReset : public CAckOfType<11> {
public:
    using CAckOfType::CAckOfType;
};
class CAckUpdRefChecksum : public CAckOfType<19> {
public:
    using CAckOfType::CAckOfType;
};
class CAckIdentify : public CAckOfType<21> {
public:
    using CAckOfType::CAckOfType;
};

}  // namespace Kappel::Protocol::IT
