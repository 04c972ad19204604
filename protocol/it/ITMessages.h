#pragma once

#include "AckBase.h"

#include <array>
#include <cstdint>

// The image-transfer family: memory layout, erase, and the begin / data / end
// transfer, plus the pairs nothing in the updater sends (reset, checksum,
// memory dump and write, reference checksum update, identify). Fields marked
// coded take the 7-bit form when the frame's header says so. Data blocks of a
// received message point into the received frame (or the shared 7-bit block
// buffer) and are valid only during the callback; an outgoing message's
// blocks belong to the sender.
namespace Kappel::Protocol::IT {

class CQryInfo : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 0;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;
};

// Three lists of memory regions. List 0, region 0 is the memory that receives
// the update. A list count of 0 or above 16 carries no region on the wire; its
// regions stay zero. Protocol versions 3 and up add two fields to a region.
class CRpyInfo : public Port::CMsgBase {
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

    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    std::array<CRegionList, kLists> lists{};

private:
    bool HasExtraFields() const;
};

class CReqXfrBegin : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 2;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t memory = 0;
    uint16_t reserved = 0;
    uint32_t address = 0;
    uint32_t length = 0;
};

class CReqXfrData : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 4;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

// checksum: the 16-bit sum of every data byte of the transfer.
class CReqXfrEnd : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 6;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint16_t checksum = 0;
};

class CReqErase : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 8;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t memory = 0;
    uint16_t reserved = 0;
    uint32_t sector = 0;
};

class CReqReset : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 10;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;
};

// memory and reserved are single plain bytes here, unlike the other requests.
class CReqChecksum : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 12;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t memory = 0;
    uint16_t reserved = 0;
    uint32_t address = 0;
    uint32_t length = 0;
};

class CRpyChecksum : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 13;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t result = CAckBase::kUnsetResult;
    uint32_t checksum = 0;
};

class CReqMemDump : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 14;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t memory = 0;
    uint16_t reserved = 0;
    uint32_t address = 0;
    uint32_t length = 0;
};

class CAckMemDump : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 15;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t result = CAckBase::kUnsetResult;
    uint32_t length = 0;
    const uint8_t* data = nullptr;
};

// Protocol versions 1 and up carry extraWord before the length.
class CReqMemWrite : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 16;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t memory = 0;
    uint16_t reserved = 0;
    uint32_t address = 0;
    uint32_t extraWord = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr;

private:
    bool HasExtraWord() const;
};

class CAckMemWrite : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 17;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t result = CAckBase::kUnsetResult;
    uint32_t value = 0;
};

class CReqUpdRefChecksum : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 18;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;
};

class CReqIdentify : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 20;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;
};

}  // namespace Kappel::Protocol::IT
