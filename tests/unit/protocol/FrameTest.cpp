/*
 * Tests the frame around a message: its CRC, its header and trailer, and the checks a port makes
 * before a protocol sees it. Small message and protocol classes with an empty payload drive
 * writing and reading, while MakeFrame supplies frames that are then damaged on purpose. A port
 * answers Deliver with 0 or an error code, and RecordingProtocol logs either the received header
 * or the error. The expected codes show the order of the checks: length, then CRC, then protocol
 * id.
 */
#include "protocol/port/Crc16.h"
#include "protocol/port/MsgBase.h"
#include "tests/support/RecordingPort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Kappel;
using namespace Kappel::Port;
using TestSupport::MakeFrame;
using TestSupport::RecordingPort;
using TestSupport::RecordingProtocol;

namespace {

// A message with an empty payload, type 0: the control family's version query.
class EmptyMessage : public CMsgBase {
public:
    using CMsgBase::CMsgBase;
    // The header goes first and the trailer last, with a payload between them if there were one.
    // The cursor in whole bytes is the frame size, 18 here.
    uint32_t Write(CBitStreamO& out) override
    {
        WriteHeader(out, 0, nullptr);
        WriteTrailer(out);
        return out.GetPos() / 8;
    }
    // Takes the same steps as Write in the same order and keeps the header for the test to
    // inspect.
    uint32_t Read(CBitStreamI& in) override
    {
        ReadHeader(in, &header);
        ReadTrailer(in);
        return in.GetPos() / 8;
    }
    CMsgHeader header;
};

// Sixteen header bytes, whose first four hold the total length 0x12, and the two CRC bytes.
const std::vector<uint8_t> kVersionQuery = {0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x07, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x47, 0xD3};

TEST(Crc16, CheckValueAndEmptyInput)
{
    const char* text = "123456789";
    EXPECT_EQ(0x29B1, CalcCrc16(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
    // With no input the result is the start value, and the null pointer is not followed.
    EXPECT_EQ(0xFFFF, CalcCrc16(nullptr, 0));
}

// The definition, one bit at a time, against the table-driven CRC at every
// length around its eight-byte steps and at every alignment of the data.
TEST(Crc16, AgreesWithTheBitwiseDefinitionAtEveryLengthAndAlignment)
{
    // Starts at 0xFFFF and uses the polynomial 0x1021 with the top bit first and no final
    // inversion.
    auto bitwise = [](const uint8_t* data, size_t length) {
        uint16_t crc = 0xFFFF;
        for (size_t i = 0; i < length; ++i) {
            // The byte enters at the top of the register, since the bits leave it from there.
            crc ^= static_cast<uint16_t>(data[i] << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        return crc;
    };
    std::vector<uint8_t> data(200);
    uint32_t seed = 12345;
    for (uint8_t& byte : data) {
        // A fixed seed gives the same data on each run. The byte comes from the upper half because
        // the low bits of such a generator repeat after a few steps.
        seed = seed * 1103515245 + 12345;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    // Eight offsets cover each alignment to an eight-byte step, and lengths from zero up to what
    // fits in 40 bytes cover the remainders before and after several steps.
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t length = 0; length + offset <= 40; ++length)
            EXPECT_EQ(bitwise(&data[offset], length), CalcCrc16(&data[offset], length)) << offset << "+" << length;
    }
    EXPECT_EQ(bitwise(data.data(), data.size()), CalcCrc16(data.data(), data.size()));
}

TEST(Frame, EmptyControlQueryIsTheKnownEighteenBytes)
{
    RecordingPort port;
    RecordingProtocol control(&port, 7);
    // Filled with 0xCC so that a header byte the writer skips is not mistaken for a written zero.
    std::vector<uint8_t> buffer(port.GetMaxMessageSize(), 0xCC);
    CBitStreamO out(buffer.data(), static_cast<int32_t>(buffer.size() * 8));
    EmptyMessage query(&control);
    EXPECT_EQ(18u, query.Write(out));
    EXPECT_EQ(kVersionQuery, std::vector<uint8_t>(buffer.begin(), buffer.begin() + 18));
    // MakeFrame has to agree with the message writer, as the other tests build their frames with
    // it.
    EXPECT_EQ(kVersionQuery, MakeFrame(7, 0, 0, {}));
}

// A protocol that decodes every frame as the empty message and keeps what
// Read returned.
class EmptyReader : public RecordingProtocol {
public:
    using RecordingProtocol::RecordingProtocol;
    void OnReceive(CBitStreamI& frame, const CMsgHeader& header) override
    {
        RecordingProtocol::OnReceive(frame, header);
        EmptyMessage message(this);
        consumed = message.Read(frame);
        seen = message.header;
    }
    // Zero until a frame arrives, so a missing dispatch cannot look like a correct read of 18
    // bytes.
    uint32_t consumed = 0;
    CMsgHeader seen;
};

TEST(Frame, ReadOfAnEmptyPayloadConsumesEighteenBytes)
{
    RecordingPort port;
    EmptyReader control(&port, 7);
    EXPECT_EQ(0, port.Deliver(MakeFrame(7, 0, 0, {})));
    EXPECT_EQ(18u, control.consumed);
    EXPECT_EQ(7u, control.seen.protocolId);
    EXPECT_EQ(0u, control.seen.payloadLength);
    EXPECT_FALSE(control.seen.sevenBit);
}

TEST(Frame, WriteOfAFrameTooLargeForItsBufferIsOverrunAndRefused)
{
    RecordingPort port;
    RecordingProtocol control(&port, 7);
    // One byte less than the frame needs, so writing fails at its very end.
    std::vector<uint8_t> buffer(17, 0);
    CBitStreamO out(buffer.data(), static_cast<int32_t>(buffer.size() * 8));
    EmptyMessage(&control).Write(out);
    EXPECT_TRUE(out.IsOverrun());
    // Send refuses a stream that is overrun, and nothing reaches the port.
    EXPECT_EQ(-1, control.Send(out));
    EXPECT_TRUE(port.sent.empty());
}

struct ReceiveCase {
    const char* name;
    std::vector<uint8_t> frame;
    int32_t code;
};

// Replaces the big-endian length in the first four bytes. The CRC is left as it was, yet the cases
// expect code 3 and not 2, so the length is judged first. The frame must have at least four bytes.
std::vector<uint8_t> WithLength(std::vector<uint8_t> frame, uint32_t length)
{
    frame[0] = static_cast<uint8_t>(length >> 24);
    frame[1] = static_cast<uint8_t>(length >> 16);
    frame[2] = static_cast<uint8_t>(length >> 8);
    frame[3] = static_cast<uint8_t>(length);
    return frame;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> frame, size_t size)
{
    frame.resize(size);
    return frame;
}

std::vector<ReceiveCase> ReceiveCases()
{
    // 16 + 4 + 2 = 22 bytes, so the lengths 23 and 21 below are each wrong by one. Slot 5 is a
    // valid id with no protocol registered: the port reports success but nobody receives the
    // frame.
    const std::vector<uint8_t> valid = MakeFrame(7, 0, 1, {1, 2, 3, 4});
    return {
        {"valid", valid, 0},
        {"length_one_more", WithLength(valid, 23), 3},
        {"length_one_less", WithLength(valid, 21), 3},
        {"unknown_protocol_16", MakeFrame(16, 0, 0, {}), 4},
        {"unknown_protocol_max", MakeFrame(0xFFFFFFFF, 0, 0, {}), 4},
        {"free_slot_5", MakeFrame(5, 0, 0, {}), 0},
        {"empty", {}, 3},
        {"one_byte", {0x12}, 3},
        {"seventeen_bytes", Truncated(kVersionQuery, 17), 3},
        {"short_claiming_its_size", WithLength(std::vector<uint8_t>(6, 0), 6), 3},
    };
}

class FrameReceive : public testing::TestWithParam<ReceiveCase> {};

TEST_P(FrameReceive, ChecksLengthCrcAndProtocolBeforeDispatch)
{
    const ReceiveCase& c = GetParam();
    RecordingPort port;
    RecordingProtocol control(&port, 7);
    EXPECT_EQ(c.code, port.Deliver(c.frame));
    // rfind with position 0 tests whether the entry starts with "receive".
    const bool dispatched = !control.log.empty() && control.log.front().rfind("receive", 0) == 0;
    // Byte 7 is the low byte of the protocol id. The size is checked first because some cases have
    // no such byte.
    EXPECT_EQ(c.code == 0 && c.frame.size() > 7 && c.frame[7] == 7, dispatched);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameReceive, testing::ValuesIn(ReceiveCases()),
                         [](const testing::TestParamInfo<ReceiveCase>& info) { return info.param.name; });

TEST(FrameReceive, AnyChangedByteIsACrcError)
{
    const std::vector<uint8_t> valid = MakeFrame(7, 0, 3, {9, 8, 7});
    // Bytes 0 to 3 hold the length, and a change there would give code 3 instead. The loop does
    // cover the protocol id: a changed byte 4 makes it 0x01000007, which is unknown, but the CRC
    // error is found first.
    for (size_t i = 4; i < valid.size(); ++i) {
        std::vector<uint8_t> frame = valid;
        frame[i] ^= 0x01;
        RecordingPort port;
        RecordingProtocol control(&port, 7);
        EXPECT_EQ(2, port.Deliver(frame)) << "byte " << i;
        EXPECT_EQ(std::vector<std::string>{"error 2/0"}, control.log) << "byte " << i;
    }
}

TEST(FrameReceive, RejectionIsBroadcastToEveryProtocolWithDetailZero)
{
    RecordingPort port;
    RecordingProtocol it(&port, 2);
    RecordingProtocol ui(&port, 6);
    RecordingProtocol control(&port, 7);
    // The frame has 18 bytes and claims 19. It names protocol 7, but the other two are told as
    // well.
    port.Deliver(WithLength(MakeFrame(7, 0, 0, {}), 19));
    for (const RecordingProtocol* protocol : {&it, &ui, &control})
        EXPECT_EQ(std::vector<std::string>{"error 3/0"}, protocol->log);
}

TEST(FrameReceive, PayloadAndHeaderReachTheProtocol)
{
    RecordingPort port;
    RecordingProtocol it(&port, 2, 4);
    EXPECT_EQ(0, port.Deliver(MakeFrame(2, 3, 21, {0xAB, 0xCD})));
    // The log shows protocol, version and type; the length counts the payload without header and
    // CRC.
    EXPECT_EQ(std::vector<std::string>{"receive 2/3/21 len 2"}, it.log);
    EXPECT_EQ((std::vector<uint8_t>{0xAB, 0xCD}), it.lastPayload);
}

}  // namespace
