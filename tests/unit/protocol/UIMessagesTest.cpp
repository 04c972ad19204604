/*
 * Checks the user interface messages in both directions: the exact bytes they write, and what a
 * recorder keeps of a delivered frame. Messages are built on a UIRecorder, turned into bytes by
 * WriteFrame and, in several tests, delivered through the port back to the same recorder. Other
 * frames are put together by hand with MakeFrame, because a message would not write such counts
 * itself. The limits are 33 characters out, 32 in, and eight info records both ways.
 */
#include "FamilyRecorders.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kappel::Protocol::UI;
using FamilyTest::FilledFrame;
using FamilyTest::SevenBitPort;
using FamilyTest::UIRecorder;
using FamilyTest::WriteFrame;
using TestSupport::MakeFrame;
using TestSupport::RecordingPort;
using Bytes = std::vector<uint8_t>;

namespace {

// Pairs a callback name with a function that builds the frame. The protocol is a parameter, so the
// same message can be written through the plain and the 7-bit port.
struct UICase {
    const char* callback;
    std::function<Bytes(CUIBase*)> write;
};

// Every class of the family with every field filled: an info reply with all
// eight records, a text of as many characters as a reader keeps.
const std::vector<UICase>& FilledMessages()
{
    // The message list macro makes one row for each message, so a message added to that list is
    // tested without a change here.
    static const std::vector<UICase> cases = {
#define UI_FILLED_CASE(Name) {"On" #Name, FilledFrame<C##Name>},
        KAPPEL_UI_MESSAGES(UI_FILLED_CASE)
#undef UI_FILLED_CASE
    };
    return cases;
}

TEST(UIMessages, EveryClassRoundTripsAndNeverUsesTheSevenBitForm)
{
    RecordingPort plainPort;
    SevenBitPort sevenBitPort;
    UIRecorder plain(&plainPort);
    UIRecorder sevenBit(&sevenBitPort);
    for (const UICase& c : FilledMessages()) {
        SCOPED_TRACE(c.callback);
        // One recorder serves all cases, so the calls of the case before must go first.
        plain.calls.clear();
        const Bytes frame = c.write(&plain);
        // WriteFrame returns an empty frame on overrun, and two empty frames would pass the
        // comparison below.
        ASSERT_FALSE(frame.empty());
        // The 7-bit port sets the flag in WriteHeader; equal bytes show that the message body
        // ignores it.
        EXPECT_EQ(frame, c.write(&sevenBit));
        ASSERT_EQ(0, plainPort.Deliver(frame));
        EXPECT_EQ(std::vector<std::string>{c.callback}, plain.calls);
        EXPECT_EQ(frame, plain.rewritten);
    }
}

TEST(UIMessages, WritesTheKnownFrames)
{
    RecordingPort port;
    UIRecorder ui(&port);
    CReqProgress progress(&ui);
    progress.second = 1;
    progress.percent = 50;
    CReqText text(&ui);
    text.SetText("Erasing...");

    // A frame is four big-endian 32-bit words (total length, protocol 6, version 1, type), the
    // payload and a two-byte CRC. Progress has 16 + 4 + 2 = 22 bytes, 0x16; the text has 16 + 7 +
    // 10 + 2 = 35, 0x23.
    const struct {
        const char* name;
        Bytes written;
        Bytes expected;
    } cases[] = {
        {"begin", WriteFrame(CReqBegin(&ui)), {0, 0, 0, 0x12, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0x06, 0xA1}},
        {"end", WriteFrame(CReqEnd(&ui)), {0, 0, 0, 0x12, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 2, 0x26, 0xE3}},
        {"query info", WriteFrame(CQryInfo(&ui)), {0, 0, 0, 0x12, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 4, 0x46, 0x25}},
        {"progress 50", WriteFrame(progress), {0, 0, 0, 0x16, 0, 0, 0, 6, 0,    0,    0,
                                               1, 0, 0, 0,    7, 0, 1, 0, 0x32, 0xA8, 0x48}},
        {"text", WriteFrame(text), {0,    0,    0,    0x23, 0,    0,    0,    6,    0,    0,    0,    1,
                                    0,    0,    0,    6,    0,    0,    0,    0,    0,    0,    0x0A, 0x45,
                                    0x72, 0x61, 0x73, 0x69, 0x6E, 0x67, 0x2E, 0x2E, 0x2E, 0xD2, 0x57}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.written) << c.name;
}

TEST(UIMessages, TextGoesOutWithAtMost33CharactersAndComesInWithAtMost32)
{
    RecordingPort port;
    UIRecorder ui(&port);
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    CReqText text(&ui);
    text.SetText(forty);
    const Bytes frame = WriteFrame(text);

    // The length byte says 33, the number really sent, and not the 40 given to SetText. The 33rd
    // character, 'w', travels but is not kept by the reader.
    Bytes payload(forty.begin(), forty.begin() + 33);
    payload.insert(payload.begin(), {0, 0, 0, 0, 0, 0, 33});
    EXPECT_EQ(MakeFrame(6, 1, 6, payload), frame);

    ASSERT_EQ(0, port.Deliver(frame));
    ASSERT_EQ(std::vector<std::string>{"OnReqText"}, ui.calls);
    EXPECT_EQ(forty.substr(0, 32), ui.Last<CReqText>().GetText());
}

// Characters past the 32 kept are left unread: a text that announces more
// than the frame carries is delivered as long as the 32 are there.
TEST(UIMessages, ReceivedTextNeedsOnlyTheCharactersItKeeps)
{
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    for (const size_t carried : {32, 33, 40}) {
        SCOPED_TRACE(carried);
        RecordingPort port;
        UIRecorder ui(&port);
        Bytes payload(forty.begin(), forty.begin() + static_cast<long>(carried));
        // The announced length stays 40, so with 32 or 33 characters carried the frame holds fewer
        // than it claims.
        payload.insert(payload.begin(), {0, 0, 0, 0, 0, 0, 40});
        ASSERT_EQ(0, port.Deliver(MakeFrame(6, 1, 6, payload)));
        ASSERT_EQ(std::vector<std::string>{"OnReqText"}, ui.calls);
        EXPECT_EQ(forty.substr(0, 32), ui.Last<CReqText>().GetText());
    }
}

TEST(UIMessages, InfoReplyKeepsAtMostEightRecords)
{
    // A count byte above 8 may come with exactly 8 records or with more; both
    // are read as the first 8.
    for (uint8_t sent : {8, 12}) {
        SCOPED_TRACE(static_cast<int>(sent));
        RecordingPort port;
        UIRecorder ui(&port);
        // Four result bytes, then the count byte, which is 12 for both numbers of records.
        Bytes payload = {0, 0, 0, 0, 12};
        // Record i holds i, i + 100 and i + 200; the largest value, 211, still fits a byte. Record
        // 7, the last one kept, is therefore 7, 107, 207.
        for (uint8_t i = 0; i < sent; ++i)
            payload.insert(payload.end(), {i, static_cast<uint8_t>(i + 100), static_cast<uint8_t>(i + 200)});
        port.Deliver(MakeFrame(6, 1, 5, payload));
        ASSERT_EQ(std::vector<std::string>{"OnRpyInfo"}, ui.calls);
        const CRpyInfo& info = ui.Last<CRpyInfo>();
        EXPECT_EQ(0u, info.result);
        EXPECT_EQ(8u, info.count);
        EXPECT_EQ(7u, info.items[7].first);
        EXPECT_EQ(107u, info.items[7].second);
        EXPECT_EQ(207u, info.items[7].third);
    }
}

TEST(UIMessages, InfoReplyWithMoreThanEightSendsTheCountByteAndEightRecords)
{
    RecordingPort port;
    UIRecorder ui(&port);
    CRpyInfo twelve(&ui);
    twelve.result = 0;
    twelve.count = 12;
    // The count may exceed the array, so the loop is bound by kMaxItems and not by count.
    for (uint32_t i = 0; i < CRpyInfo::kMaxItems; ++i)
        twelve.items[i] = CRpyInfo::CItem{i, 1, 2};
    const Bytes frame = WriteFrame(twelve);
    EXPECT_EQ(16u + 4 + 1 + 8 * 3 + 2, frame.size());
    EXPECT_EQ(12, frame[16 + 4]);

    CRpyInfo wrapped(&ui);
    // 0x10C is 268; the one byte on the wire carries 268 - 256 = 12.
    wrapped.count = 0x10C;
    EXPECT_EQ(0x0C, WriteFrame(wrapped)[16 + 4]) << "the low 8 bits of the count";
}

TEST(UIMessages, ResultsStartAsFailure)
{
    RecordingPort port;
    UIRecorder ui(&port);
    EXPECT_EQ(1u, CAckBegin(&ui).result);
    EXPECT_EQ(1u, CAckEnd(&ui).result);
    EXPECT_EQ(1u, CRpyInfo(&ui).result);
    // A delivered 1 looks just like the starting value, so a delivered 0 follows to show that the
    // field is read.
    port.Deliver(MakeFrame(6, 1, 1, {0, 0, 0, 1}));
    EXPECT_EQ(1u, ui.Last<CAckBegin>().result);
    port.Deliver(MakeFrame(6, 1, 1, {0, 0, 0, 0}));
    EXPECT_EQ(0u, ui.Last<CAckBegin>().result);
}

}  // namespace
