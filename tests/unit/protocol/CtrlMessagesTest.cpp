/*
 * Tests the control messages against the frames they make and the frames they are read from. A
 * CtrlRecorder registers with a port, and a delivered frame comes back as a named callback, a copy
 * of the message and a rewritten frame. Round trips run for the whole message list in both coded
 * forms, which finds fields that Read and Write treat differently. Fixed frames then pin the
 * actual bytes, since a round trip alone would accept a mistake made the same way on both sides.
 */
#include "FamilyRecorders.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kappel::Protocol::Ctrl;
using FamilyTest::CtrlRecorder;
using FamilyTest::FilledFrame;
using FamilyTest::SevenBitPort;
using FamilyTest::WriteFrame;
using TestSupport::MakeFrame;
using TestSupport::RecordingPort;
using Bytes = std::vector<uint8_t>;

namespace {

struct CtrlCase {
    // The name the recorder must log when the frame written for this case is delivered.
    const char* callback;
    // Takes the protocol to write through, because its port decides whether the frame is plain or
    // seven-bit.
    std::function<Bytes(CCtrlBase*)> write;
};

// Every class of the family with every field filled, so a field that Read
// misses or misplaces changes the rewritten frame.
const std::vector<CtrlCase>& FilledMessages()
{
    // Built on the first call from the family's own message list, so a message added to that list
    // is tested without a change here.
    static const std::vector<CtrlCase> cases = {
#define CTRL_FILLED_CASE(Name) {"On" #Name, FilledFrame<C##Name>},
        KAPPEL_CTRL_MESSAGES(CTRL_FILLED_CASE)
#undef CTRL_FILLED_CASE
    };
    return cases;
}

template <typename Port>
void ExpectEveryClassRoundTrips()
{
    Port port;
    CtrlRecorder control(&port);
    for (const CtrlCase& c : FilledMessages()) {
        SCOPED_TRACE(c.callback);
        // The recorder outlives the single case, so the callbacks of the case before have to go.
        control.calls.clear();
        const Bytes frame = c.write(&control);
        // WriteFrame gives an empty vector when the message overruns its buffer.
        ASSERT_FALSE(frame.empty());
        ASSERT_EQ(0, port.Deliver(frame));
        EXPECT_EQ(std::vector<std::string>{c.callback}, control.calls);
        EXPECT_EQ(frame, control.rewritten);
    }
}

TEST(CtrlMessages, EveryClassRoundTripsInThePlainForm)
{
    ExpectEveryClassRoundTrips<RecordingPort>();
}

TEST(CtrlMessages, EveryClassRoundTripsInTheSevenBitForm)
{
    ExpectEveryClassRoundTrips<SevenBitPort>();
}

TEST(CtrlMessages, WritesTheKnownFrames)
{
    RecordingPort port;
    CtrlRecorder control(&port);
    CRpyProtocol sixAndTwo(&control);
    // Set with 6 first, but expected in the frame with 2 first, as the ids and not the order of
    // assignment decide.
    sixAndTwo.supported[6] = sixAndTwo.supported[2] = true;
    sixAndTwo.versions[6] = 1;
    sixAndTwo.versions[2] = 4;
    CReqReboot rebootHigh(&control);
    // 0x84 without its top bit is 4, so this frame must equal the one for mode 4, CRC included.
    rebootHigh.mode = 0x84;

    // Each expected frame starts with four big-endian 32-bit numbers: total length, protocol,
    // version and type. The payload and a two-byte CRC follow. The length counts everything, so an
    // empty query has 16 + 2 = 18 (0x12) bytes and the boot request with its four-byte address has
    // 22 (0x16).
    const struct {
        const char* name;
        Bytes written;
        Bytes expected;
    } cases[] = {
        {"query version",
         WriteFrame(CQryVersion(&control)),
         {0, 0, 0, 0x12, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0x47, 0xD3}},
        {"query protocol",
         WriteFrame(CQryProtocol(&control)),
         {0, 0, 0, 0x12, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 2, 0x67, 0x91}},
        {"reboot mode 4",
         [&] {
             CReqReboot m(&control);
             m.mode = 4;
             return WriteFrame(m);
         }(),
         {0, 0, 0, 0x13, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 4, 0x04, 0x1C, 0x02}},
        {"reboot mode 0x84 keeps 7 bits",
         WriteFrame(rebootHigh),
         {0, 0, 0, 0x13, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 4, 0x04, 0x1C, 0x02}},
        {"version of program 0",
         WriteFrame(CQryVersionSpec(&control)),
         {0, 0, 0, 0x13, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 6, 0x00, 0x3A, 0xE4}},
        {"boot",
         [&] {
             CReqBoot m(&control);
             m.address = 0x20000000;
             return WriteFrame(m);
         }(),
         {0, 0, 0, 0x16, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 5, 0x20, 0, 0, 0, 0x54, 0xE4}},
        {"protocols in ascending id order", WriteFrame(sixAndTwo), MakeFrame(7, 0, 3, {2, 2, 4, 6, 1})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.written) << c.name;
}

TEST(CtrlMessages, VersionReplyInSevenBitFormMasksBytesAndCodesWords)
{
    SevenBitPort port;
    CtrlRecorder control(&port);
    CRpyVersion m(&control);
    m.info0 = 0xFF;
    m.info1 = 0x80;
    m.info2 = 0x1234;
    m.mode = 4;
    m.info4 = 0x85;
    m.info5 = 0;
    m.info6 = 0x1234;
    m.info7 = 0x12345678;
    // Single bytes lose their top bit: 0xFF becomes 0x7F, 0x80 becomes 0 and 0x85 becomes 5. Words
    // grow to three bytes and the double word to five, so 14 plain payload bytes become 18.
    const Bytes expected = MakeFrame(
        7, 0, 1, {0x7F, 0x00, 0x09, 0x0D, 0x00, 0x04, 0x05, 0, 0, 0, 0x09, 0x0D, 0x00, 0x09, 0x0D, 0x0A, 0x67, 0x40});
    EXPECT_EQ(expected, WriteFrame(m));
}

TEST(CtrlMessages, ProtocolReplyKeepsIdsBelowSixteen)
{
    RecordingPort port;
    CtrlRecorder control(&port);
    // A count of three, then pairs of id and version. The pair with id 0x10 is skipped without
    // dropping the message or the pairs before it.
    port.Deliver(MakeFrame(7, 0, 3, {3, 2, 1, 6, 1, 0x10, 5}));
    const auto& reply = control.Last<CRpyProtocol>();
    for (uint32_t id = 0; id < CRpyProtocol::kProtocolIds; ++id)
        EXPECT_EQ(id == 2 || id == 6, reply.supported[id]) << "id " << id;
    EXPECT_EQ(1u, reply.versions[2]);
    EXPECT_EQ(1u, reply.versions[6]);

    port.Deliver(MakeFrame(7, 0, 3, {2, 2, 1, 2, 3}));
    EXPECT_EQ(3u, control.Last<CRpyProtocol>().versions[2]) << "a repeated id keeps the last pair";

    port.Deliver(MakeFrame(7, 0, 3, {0}));
    for (bool supported : control.Last<CRpyProtocol>().supported)
        EXPECT_FALSE(supported);
}

TEST(CtrlMessages, VersionReplyFieldsComeInWireOrder)
{
    RecordingPort port;
    CtrlRecorder control(&port);
    // Nearly every byte has its own value, so a swapped field or byte order shows. Mode keeps its
    // top bit here, as the plain form does not mask it.
    port.Deliver(MakeFrame(7, 0, 1, {1, 2, 0x03, 0x04, 0x85, 6, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E}));
    const auto& reply = control.Last<CRpyVersion>();
    EXPECT_EQ(1, reply.info0);
    EXPECT_EQ(2, reply.info1);
    EXPECT_EQ(0x0304, reply.info2);
    EXPECT_EQ(0x85u, reply.mode);
    EXPECT_EQ(6u, reply.info4);
    EXPECT_EQ(0x0708, reply.info5);
    EXPECT_EQ(0x090A, reply.info6);
    EXPECT_EQ(0x0B0C0D0Eu, reply.info7);
}

}  // namespace
