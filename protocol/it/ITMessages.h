#pragma once

#include "AckBase.h"
#include "protocol/port/Message.h"
#include "protocol/port/ProtocolBase.h"

#include <array>
#include <cstdint>

// The image-transfer family: memory layout, erase, and the begin / data / end
// transfer, plus the pairs nothing in the updater sends (reset, checksum,
// memory dump and write, reference checksum update, identify). Each class
// lists its fields in wire order in Fields; coded fields take the 7-bit form
// when the frame's header says so. Data blocks of a received message point
// into the received frame (or the shared 7-bit block buffer) and are valid
// only during the callback; an outgoing message's blocks belong to the sender.
namespace Kappel::Protocol::IT {

class CQryInfo : public Port::CMessage<CQryInfo> {
public:
    static constexpr uint32_t kType = 0;
    using CMessage::CMessage;

    template <class V>
    void Fields(V&)
    {
    }
};

// Three lists of memory regions. List 0, region 0 is the memory that receives
// the update. A list count of 0 or above 16 carries no region on the wire; its
// regions stay zero. Protocol versions 3 and up add two fields to a region.
class CRpyInfo : public Port::CMessage<CRpyInfo> {
public:
    static constexpr uint32_t kType = 1;
    static constexpr uint32_t kLists = 3;
    static constexpr uint32_t kMaxRegions = 16;
    static constexpr uint32_t kExtraBytes = 8;

    // Member order differs from the wire order (baseAddress goes first there).
    struct CRegion {
        uint32_t sectorCount = 0;
        uint32_t sectorSize = 0;
        uint32_t baseAddress = 0;
        std::array<uint8_t, kExtraBytes> extraBytes{};
        uint32_t extraWord = 0;
    };
    struct CRegionList {
        uint32_t count = 0;
        std::array<CRegion, kMaxRegions> regions{};
    };

    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.List("lists", kLists, [&](uint32_t l) {
            CRegionList& list = lists[l];
            v.CodedWord("count", list.count);
            // A count above 16 goes out without regions, which is how a
            // reader takes it; there are no more than 16 regions to send.
            v.List("regions", list.count <= kMaxRegions ? list.count : 0, [&](uint32_t i) {
                CRegion& region = list.regions[i];
                v.CodedDWord("baseAddress", region.baseAddress);
                v.CodedDWord("sectorCount", region.sectorCount);
                v.CodedDWord("sectorSize", region.sectorSize);
                if (HasExtraFields()) {
                    v.Bytes("extraBytes", region.extraBytes);
                    v.CodedDWord("extraWord", region.extraWord);
                }
            });
        });
    }

    std::array<CRegionList, kLists> lists{};

private:
    // The protocol's own version decides, not the version of a received header.
    bool HasExtraFields() const { return protocol->GetVersion() >= 3; }
};

class CReqXfrBegin : public Port::CMessage<CReqXfrBegin> {
public:
    static constexpr uint32_t kType = 2;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.CodedWord("memory", memory);
        v.CodedWord("reserved", reserved);
        v.CodedDWord("address", address);
        v.CodedDWord("length", length);
    }

    uint32_t memory = 0;
    uint16_t reserved = 0;
    uint32_t address = 0;
    uint32_t length = 0;
};

class CReqXfrData : public Port::CMessage<CReqXfrData> {
public:
    static constexpr uint32_t kType = 4;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.CodedDWord("length", length);
        v.CodedBlock("data", data, length);
    }

    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

// checksum: the 16-bit sum of every data byte of the transfer.
class CReqXfrEnd : public Port::CMessage<CReqXfrEnd> {
public:
    static constexpr uint32_t kType = 6;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.CodedWord("checksum", checksum);
    }

    uint16_t checksum = 0;
};

class CReqErase : public Port::CMessage<CReqErase> {
public:
    static constexpr uint32_t kType = 8;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.CodedWord("memory", memory);
        v.CodedWord("reserved", reserved);
        v.CodedDWord("sector", sector);
    }

    uint32_t memory = 0;
    uint16_t reserved = 0;
    uint32_t sector = 0;
};

class CReqReset : public Port::CMessage<CReqReset> {
public:
    static constexpr uint32_t kType = 10;
    using CMessage::CMessage;

    template <class V>
    void Fields(V&)
    {
    }
};

// memory and reserved are single plain bytes here, unlike the other requests.
class CReqChecksum : public Port::CMessage<CReqChecksum> {
public:
    static constexpr uint32_t kType = 12;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.Byte("memory", memory);
        v.Byte("reserved", reserved);
        v.CodedDWord("address", address);
        v.CodedDWord("length", length);
    }

    uint32_t memory = 0;
    uint16_t reserved = 0;
    uint32_t address = 0;
    uint32_t length = 0;
};

class CRpyChecksum : public Port::CMessage<CRpyChecksum> {
public:
    static constexpr uint32_t kType = 13;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.Byte("result", result);
        v.CodedDWord("checksum", checksum);
    }

    uint32_t result = CAckBase::kUnsetResult;
    uint32_t checksum = 0;
};

class CReqMemDump : public Port::CMessage<CReqMemDump> {
public:
    static constexpr uint32_t kType = 14;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.CodedWord("memory", memory);
        v.CodedWord("reserved", reserved);
        v.CodedDWord("address", address);
        v.CodedDWord("length", length);
    }

    uint32_t memory = 0;
    uint16_t reserved = 0;
    uint32_t address = 0;
    uint32_t length = 0;
};

class CAckMemDump : public Port::CMessage<CAckMemDump> {
public:
    static constexpr uint32_t kType = 15;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.CodedWord("result", result);
        v.CodedDWord("length", length);
        v.CodedBlock("data", data, length);
    }

    uint32_t result = CAckBase::kUnsetResult;
    uint32_t length = 0;
    const uint8_t* data = nullptr;
};

// Protocol versions 1 and up carry extraWord before the length.
class CReqMemWrite : public Port::CMessage<CReqMemWrite> {
public:
    static constexpr uint32_t kType = 16;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.CodedWord("memory", memory);
        v.CodedWord("reserved", reserved);
        v.CodedDWord("address", address);
        if (protocol->GetVersion() >= 1)
            v.CodedDWord("extraWord", extraWord);
        v.CodedDWord("length", length);
        v.CodedBlock("data", data, length);
    }

    uint32_t memory = 0;
    uint16_t reserved = 0;
    uint32_t address = 0;
    uint32_t extraWord = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr;
};

class CAckMemWrite : public Port::CMessage<CAckMemWrite> {
public:
    static constexpr uint32_t kType = 17;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.CodedWord("result", result);
        v.CodedDWord("value", value);
    }

    uint32_t result = CAckBase::kUnsetResult;
    uint32_t value = 0;
};

class CReqUpdRefChecksum : public Port::CMessage<CReqUpdRefChecksum> {
public:
    static constexpr uint32_t kType = 18;
    using CMessage::CMessage;

    template <class V>
    void Fields(V&)
    {
    }
};

class CReqIdentify : public Port::CMessage<CReqIdentify> {
public:
    static constexpr uint32_t kType = 20;
    using CMessage::CMessage;

    template <class V>
    void Fields(V&)
    {
    }
};

}  // namespace Kappel::Protocol::IT

// Every message of the family, by type: X(Name) stands for class CName and
// its callback OnName. The family base, its dispatch and every client that
// handles all messages alike are made from this one list.
#define KAPPEL_IT_MESSAGES(X) \
    X(QryInfo)                \
    X(RpyInfo)                \
    X(ReqXfrBegin)            \
    X(AckXfrBegin)            \
    X(ReqXfrData)             \
    X(AckXfrData)             \
    X(ReqXfrEnd)              \
    X(AckXfrEnd)              \
    X(ReqErase)               \
    X(AckErase)               \
    X(ReqReset)               \
    X(AckReset)               \
    X(ReqChecksum)            \
    X(RpyChecksum)            \
    X(ReqMemDump)             \
    X(AckMemDump)             \
    X(ReqMemWrite)            \
    X(AckMemWrite)            \
    X(ReqUpdRefChecksum)      \
    X(AckUpdRefChecksum)      \
    X(ReqIdentify)            \
    X(AckIdentify)
