#pragma once

#include "protocol/port/Message.h"

#include <array>
#include <cstdint>

// The control family: which program the instrument runs and in which version,
// which protocols it speaks, and restarts into another program. Each class
// lists its fields in wire order in Fields.
// Program numbers used by the mode fields: 0 OS, 1 TP, 2 Reserved1,
// 3 Reserved2, 4 Update, 5 Boot.
namespace Kappel::Protocol::Ctrl {

class CQryVersion : public Port::CMessage<CQryVersion> {
public:
    static constexpr uint32_t kType = 0;
    using CMessage::CMessage;

    template <class V>
    void Fields(V&)
    {
    }
};

// The 8-bit fields are plain bytes in both forms; the 7-bit form masks them to
// seven bits and codes the 16- and 32-bit fields.
class CRpyVersion : public Port::CMessage<CRpyVersion> {
public:
    static constexpr uint32_t kType = 1;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        const uint32_t mask = v.IsSevenBit() ? 0x7F : 0xFF;
        v.Byte("info0", info0, mask);
        v.Byte("info1", info1, mask);
        v.CodedWord("info2", info2);
        v.Byte("mode", mode, mask);
        v.Byte("info4", info4, mask);
        v.CodedWord("info5", info5);
        v.CodedWord("info6", info6);
        v.CodedDWord("info7", info7);
    }

    uint8_t info0 = 0;
    uint8_t info1 = 0;
    uint16_t info2 = 0;
    uint32_t mode = 0;
    uint32_t info4 = 0;
    uint16_t info5 = 0;
    uint16_t info6 = 0;
    uint32_t info7 = 0;
};

class CQryProtocol : public Port::CMessage<CQryProtocol> {
public:
    static constexpr uint32_t kType = 2;
    using CMessage::CMessage;

    template <class V>
    void Fields(V&)
    {
    }
};

// A count byte and (id, version) byte pairs, always plain. Held per protocol
// id; pairs with an id of 16 or more are skipped, a repeated id keeps the last.
class CRpyProtocol : public Port::CMessage<CRpyProtocol> {
public:
    static constexpr uint32_t kType = 3;
    static constexpr uint32_t kProtocolIds = 16;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.IdPairs("supported", supported, "versions", versions);
    }

    std::array<bool, kProtocolIds> supported{};
    std::array<uint32_t, kProtocolIds> versions{};
};

class CReqReboot : public Port::CMessage<CReqReboot> {
public:
    static constexpr uint32_t kType = 4;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        // The instrument takes the mode as a 7-bit value whatever the form.
        v.Byte("mode", mode, 0x7F);
    }

    uint32_t mode = 0;
};

class CReqBoot : public Port::CMessage<CReqBoot> {
public:
    static constexpr uint32_t kType = 5;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.CodedDWord("address", address);
    }

    uint32_t address = 0;
};

class CQryVersionSpec : public Port::CMessage<CQryVersionSpec> {
public:
    static constexpr uint32_t kType = 6;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.Byte("mode", mode);
    }

    uint32_t mode = 0;
};

// result kCannotTell: the instrument cannot tell that program's version.
// version is in hundredths (123 is 1.23).
class CRpyVersionSpec : public Port::CMessage<CRpyVersionSpec> {
public:
    static constexpr uint32_t kType = 7;
    static constexpr uint32_t kCannotTell = 3;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.Byte("result", result);
        v.CodedWord("version", version);
        v.CodedWord("build", build);
    }

    uint32_t result = 0;
    uint16_t version = 0;
    uint16_t build = 0;
};

class CReqSetSerial : public Port::CMessage<CReqSetSerial> {
public:
    static constexpr uint32_t kType = 8;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.CodedDWord("serial", serial);
    }

    uint32_t serial = 0;
};

class CAckSetSerial : public Port::CMessage<CAckSetSerial> {
public:
    static constexpr uint32_t kType = 9;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.Byte("result", result);
    }

    uint32_t result = 0;
};

}  // namespace Kappel::Protocol::Ctrl

// Every message of the family, by type: X(Name) stands for class CName and
// its callback OnName. The family base, its dispatch and every client that
// handles all messages alike are made from this one list.
#define KAPPEL_CTRL_MESSAGES(X) \
    X(QryVersion)               \
    X(RpyVersion)               \
    X(QryProtocol)              \
    X(RpyProtocol)              \
    X(ReqReboot)                \
    X(ReqBoot)                  \
    X(QryVersionSpec)           \
    X(RpyVersionSpec)           \
    X(ReqSetSerial)             \
    X(AckSetSerial)
