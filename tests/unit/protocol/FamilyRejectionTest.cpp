/*
 * Feeds malformed frames to the control, image transfer and user interface families and checks
 * that they end in OnDropped instead of a message callback. MakeFrame builds a frame from
 * protocol, version, type and payload, the port hands it to the registered recorders, and their
 * call lists show what happened. The second test switches the port to the 7-bit form to reach the
 * limit on a decoded block.
 */
#include "FamilyRecorders.h"

#include <gtest/gtest.h>

using FamilyTest::CtrlRecorder;
using FamilyTest::ITRecorder;
using FamilyTest::UIRecorder;
using TestSupport::MakeFrame;
using TestSupport::RecordingPort;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Repeat(uint8_t value, size_t count)
{
    return Bytes(count, value);
}

// Joins the parts in order, so that a case can spell out a count field and pad the rest: {0, 16}
// and twelve ones make 14 bytes.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Frames that pass the port's checks but that their family must drop: a
// version or type outside the family's range, or a count or length that runs
// past the payload. None of them may reach a callback.
TEST(FamilyRejection, DroppedFramesReachNoCallback)
{
    // The short cases miss by little. Count 12 with 21 record bytes gives 7 records where the
    // reader wants 8, and length 5 before four data bytes would take its last byte from the CRC.
    const struct {
        const char* name;
        // The version the image transfer recorder is built with. It equals the frame's version in
        // the image transfer cases except for version 5, so there the contents cause the drop.
        uint32_t itVersion;
        Bytes frame;
    } cases[] = {
        {"control version 1", 0, MakeFrame(7, 1, 1, Repeat(0, 14))},
        {"control type 10", 0, MakeFrame(7, 0, 10, {})},
        {"control version reply cut short", 0, MakeFrame(7, 0, 1, {1, 2, 3})},
        {"protocol count 200 with one pair", 0, MakeFrame(7, 0, 3, {200, 2, 1})},
        {"protocol count 1 with half a pair", 0, MakeFrame(7, 0, 3, {1, 2})},
        {"image transfer version 5", 1, MakeFrame(2, 5, 0, {})},
        {"image transfer type 22", 1, MakeFrame(2, 1, 22, {})},
        {"data length far past the frame", 1, MakeFrame(2, 1, 4, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4})},
        {"data length into the CRC", 1, MakeFrame(2, 1, 4, {0, 0, 0, 6, 1, 2, 3, 4})},
        {"data length one past the payload", 1, MakeFrame(2, 1, 4, {0, 0, 0, 5, 1, 2, 3, 4})},
        {"memory dump length past the frame", 1, MakeFrame(2, 1, 15, {0, 0, 0, 0, 0, 9, 1, 2, 3})},
        {"memory write length past the frame", 1, MakeFrame(2, 1, 16, Concat({Repeat(0, 12), {0, 1, 0, 0, 0xAA}}))},
        {"memory write at version 0 read with the version 1 layout", 1,
         MakeFrame(2, 1, 16, Concat({Repeat(0, 8), {0, 0, 0, 2, 0xAA, 0xBB}}))},
        {"info list of 16 regions with one present", 2,
         MakeFrame(2, 2, 1, Concat({{0, 16}, Repeat(1, 12), Repeat(0, 4)}))},
        {"info region cut short", 3, MakeFrame(2, 3, 1, Concat({{0, 1}, Repeat(1, 12), Repeat(0, 4)}))},
        {"info without its third count", 1, MakeFrame(2, 1, 1, {0, 0, 0, 0})},
        {"user interface version 0", 1, MakeFrame(6, 0, 0, {})},
        {"user interface version 2", 1, MakeFrame(6, 2, 1, {0, 0, 0, 0})},
        {"user interface type 8", 1, MakeFrame(6, 1, 8, {})},
        {"info count 12 with 7 records", 1, MakeFrame(6, 1, 5, Concat({{0, 0, 0, 0, 12}, Repeat(1, 21)}))},
        {"info count 3 with a record cut short", 1, MakeFrame(6, 1, 5, Concat({{0, 0, 0, 0, 3}, Repeat(1, 8)}))},
        {"info count 255 with none", 1, MakeFrame(6, 1, 5, {0, 0, 0, 0, 255})},
        {"text length far past the frame", 1, MakeFrame(6, 1, 6, {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'})},
        {"text length 40 with 31 characters", 1, MakeFrame(6, 1, 6, Concat({{0, 0, 0, 0, 0, 0, 40}, Repeat('x', 31)}))},
        {"text length reaching into the CRC", 1, MakeFrame(6, 1, 6, Concat({{0, 0, 0, 0, 0, 0, 20}, Repeat('x', 19)}))},
        {"progress cut short", 1, MakeFrame(6, 1, 7, {0, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the recorders because their destructors unregister from it.
        RecordingPort port;
        CtrlRecorder control(&port);
        ITRecorder it(&port, c.itVersion);
        UIRecorder ui(&port);
        // Zero means that the port accepted the frame, which leaves the drop to the family.
        ASSERT_EQ(0, port.Deliver(c.frame));
        std::vector<std::string> all = control.calls;
        all.insert(all.end(), it.calls.begin(), it.calls.end());
        all.insert(all.end(), ui.calls.begin(), ui.calls.end());
        // Exactly one entry over the three recorders: one family dropped the frame and the other
        // two were not called.
        EXPECT_EQ(std::vector<std::string>{"dropped"}, all);
    }
}

TEST(FamilyRejection, SevenBitBlockLongerThanTheSharedBufferIsDropped)
{
    FamilyTest::SevenBitPort port;
    ITRecorder it(&port, 1);
    // Length 2000 in five coded bytes, followed by enough bytes to hold it.
    Bytes payload = {0x00, 0x00, 0x00, 0x7D, 0x00};
    // 2000 bytes are 16000 bits, which at 7 bits a byte need 2286 coded bytes. With 2300 present
    // the payload is long enough, so its shortness cannot be the cause of the drop.
    payload.resize(payload.size() + 2300, 0x11);
    port.Deliver(MakeFrame(2, 1, 4, payload));
    EXPECT_EQ(std::vector<std::string>{"dropped"}, it.calls);
}

}  // namespace
