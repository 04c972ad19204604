#pragma once

#include "protocol/port/Message.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

// The user-interface family: take over the instrument's display, put a text
// and a progress value on it, hand it back. Each class lists its fields in
// wire order in Fields. Every field is plain; this family never uses the
// 7-bit form. A result is 0 on success and starts at 1, so a message that was
// never filled in does not pass for a success.
namespace Kappel::Protocol::UI {

constexpr uint32_t kUnsetResult = 1;

class CReqBegin : public Port::CMessage<CReqBegin> {
public:
    static constexpr uint32_t kType = 0;
    using CMessage::CMessage;

    template <class V>
    void Fields(V&)
    {
    }
};

class CAckBegin : public Port::CMessage<CAckBegin> {
public:
    static constexpr uint32_t kType = 1;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.DWord("result", result);
    }

    uint32_t result = kUnsetResult;
};

class CReqEnd : public Port::CMessage<CReqEnd> {
public:
    static constexpr uint32_t kType = 2;
    using CMessage::CMessage;

    template <class V>
    void Fields(V&)
    {
    }
};

class CAckEnd : public Port::CMessage<CAckEnd> {
public:
    static constexpr uint32_t kType = 3;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.DWord("result", result);
    }

    uint32_t result = kUnsetResult;
};

class CQryInfo : public Port::CMessage<CQryInfo> {
public:
    static constexpr uint32_t kType = 4;
    using CMessage::CMessage;

    template <class V>
    void Fields(V&)
    {
    }
};

// Up to 8 records of three byte values that the UI client passes on unread.
// A count byte above 8 is followed by 8 records and read as 8; more records
// than that are neither sent nor read.
class CRpyInfo : public Port::CMessage<CRpyInfo> {
public:
    static constexpr uint32_t kType = 5;
    static constexpr uint32_t kMaxItems = 8;

    struct CItem {
        uint32_t first = 0;
        uint32_t second = 0;
        uint32_t third = 0;
    };

    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.DWord("result", result);
        // The count byte carries the low 8 bits of the count as it stands.
        v.Byte("count", count);
        // Instruments announce more records than the eight they send; only a
        // record that would run past the payload makes the reply unreadable.
        if (V::kReading)
            count = std::min(count, kMaxItems);
        const uint32_t records = std::min(count, kMaxItems);
        v.Announced(3ull * records);
        v.List("items", records, [&](uint32_t i) {
            v.Byte("first", items[i].first);
            v.Byte("second", items[i].second);
            v.Byte("third", items[i].third);
        });
    }

    uint32_t result = kUnsetResult;
    uint32_t count = 0;
    std::array<CItem, kMaxItems> items{};
};

// A status line of single-byte characters. At most 33 go out; a received
// text keeps its first 32 (those must be in the frame) and leaves the rest of
// what its length announces unread.
class CReqText : public Port::CMessage<CReqText> {
public:
    static constexpr uint32_t kType = 6;
    static constexpr uint32_t kMaxSent = 33;
    static constexpr uint32_t kMaxKept = 32;

    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.Byte("first", first);
        v.Byte("second", second);
        v.Byte("third", third);
        v.Text("text", text, kMaxKept);
    }

    // Copies the first 33 characters of text (fewer at an embedded zero).
    void SetText(std::string_view value);
    std::string_view GetText() const;

    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
    std::array<char, kMaxSent + 1> text{};
};

class CReqProgress : public Port::CMessage<CReqProgress> {
public:
    static constexpr uint32_t kType = 7;
    using CMessage::CMessage;

    template <class V>
    void Fields(V& v)
    {
        v.Byte("first", first);
        v.Byte("second", second);
        v.Byte("third", third);
        v.Byte("percent", percent);
    }

    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
    uint32_t percent = 0;
};

}  // namespace Kappel::Protocol::UI

// Every message of the family, by type: X(Name) stands for class CName and
// its callback OnName. The family base, its dispatch and every client that
// handles all messages alike are made from this one list.
#define KAPPEL_UI_MESSAGES(X) \
    X(ReqBegin)               \
    X(AckBegin)               \
    X(ReqEnd)                 \
    X(AckEnd)                 \
    X(QryInfo)                \
    X(RpyInfo)                \
    X(ReqText)                \
    X(ReqProgress)
