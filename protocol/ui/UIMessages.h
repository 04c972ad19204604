#pragma once

#include "protocol/port/MsgBase.h"

#include <array>
#include <cstdint>
#include <string_view>

// The user-interface family: take over the instrument's display, put a text
// and a progress value on it, hand it back. Every field is plain; this family
// never uses the 7-bit form. A result is 0 on success and starts at 1, so a
// message that was never filled in does not pass for a success.
namespace Kappel::Protocol::UI {

constexpr uint32_t kUnsetResult = 1;

class CReqBegin : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 0;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;
};

class CAckBegin : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 1;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t result = kUnsetResult;
};

class CReqEnd : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 2;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;
};

class CAckEnd : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 3;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t result = kUnsetResult;
};

class CQryInfo : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 4;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;
};

// Up to 8 records of three byte values that the UI client passes on unread.
// A count byte above 8 is followed by 8 records and read as 8; more records
// than that are neither sent nor read.
class CRpyInfo : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 5;
    static constexpr uint32_t kMaxItems = 8;

    struct CItem {
        uint32_t first = 0;
        uint32_t second = 0;
        uint32_t third = 0;
    };

    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t result = kUnsetResult;
    uint32_t count = 0;
    std::array<CItem, kMaxItems> items{};
};

// A status line of single-byte characters. At most 33 go out; a received
// text keeps its first 32, and the characters it announces must all be in the
// frame.
class CReqText : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 6;
    static constexpr uint32_t kMaxSent = 33;
    static constexpr uint32_t kMaxKept = 32;

    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    // Copies the first 33 characters of text (fewer at an embedded zero).
    void SetText(std::string_view value);
    std::string_view GetText() const;

    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
    std::array<char, kMaxSent + 1> text{};
};

class CReqProgress : public Port::CMsgBase {
public:
    static constexpr uint32_t kType = 7;
    using CMsgBase::CMsgBase;
    uint32_t Write(CBitStreamO& out) override;
    uint32_t Read(CBitStreamI& in) override;

    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
    uint32_t percent = 0;
};

}  // namespace Kappel::Protocol::UI
