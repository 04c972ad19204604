#pragma once

#include "protocol/port/MsgBase.h"

#include <array>
#include <cstdint>

// The control family: which program the instrument runs and in which version,
// which protocols it speaks, and restarts into another program.
// Program numbers used by the mode fields: 0 OS, 1 TP, 2 Reserved1,
// 3 Reserved2, 4 Update, 5 Boot.
namespace Kappel::Protocol::Ctrl {

class CQryVersion : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 0;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;
};

// The 8-bit fields are plain bytes in both forms; the 7-bit form masks them to
// seven bits and codes the 16- and 32-bit fields.
class CRpyVersion : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 1;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint8_t info0 = 0;
    uint8_t info1 = 0;
    uint16_t info2 = 0;
    uint32_t mode = 0;
    uint32_t info4 = 0;
    uint16_t info5 = 0;
    uint16_t info6 = 0;
    uint32_t info7 = 0;
};

class CQryProtocol : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 2;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;
};

// A count byte and (id, version) byte pairs, always plain. Held per protocol
// id; pairs with an id of 16 or more are skipped, a repeated id keeps the last.
class CRpyProtocol : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 3;
    static constexpr uint32_t kProtocolIds = 16;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    std::array<bool, kProtocolIds> supported{};
    std::array<uint32_t, kProtocolIds> versions{};
};

// The mode byte goes out masked to seven bits in both forms.
class CReqReboot : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 4;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t mode = 0;
};

class CReqBoot : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 5;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t address = 0;
};

class CQryVersionSpec : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 6;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t mode = 0;
};

// result 3: the instrument cannot tell that program's version. version is in
// hundredths (123 is 1.23).
class CRpyVersionSpec : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 7;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t result = 0;
    uint16_t version = 0;
    uint16_t build = 0;
};

class CReqSetSerial : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 8;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t serial = 0;
};

class CAckSetSerial : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 9;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t result = 0;
};

}  // namespace Kappel::Protocol::Ctrl
