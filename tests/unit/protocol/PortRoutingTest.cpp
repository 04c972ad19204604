/*
 * Tests how a port hands frames, notifications and send completions to the protocols registered
 * with it. A protocol registers under its id when constructed and unregisters when destroyed, so
 * its port must be declared before it. There is one slot per id: an incoming frame goes to the
 * slot its header names, notifications follow rising ids, and a completed send finds its sender
 * through the sequence number. The recording protocols log what reaches them as text, which the
 * tests compare.
 */
#include "protocol/port/MsgBase.h"
#include "tests/support/RecordingPort.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Kappel;
using namespace Kappel::Port;
using TestSupport::MakeFrame;
using TestSupport::RecordingPort;
using TestSupport::RecordingProtocol;

namespace {

// Writes a header of type 0 and a trailer with no payload between them, sends the result and
// returns the sequence number through the pointer. The bit stream takes its capacity in bits, here
// 64 * 8 = 512. The whole 64-byte buffer comes back, of which the first 18 bytes are the frame.
std::vector<uint8_t> SendEmptyFrame(RecordingProtocol& protocol, int32_t* sequence)
{
    std::vector<uint8_t> buffer(64);
    CBitStreamO out(buffer.data(), static_cast<int32_t>(buffer.size() * 8));
    protocol.GetPort()->WriteHeader(&protocol, out, 0, nullptr);
    protocol.GetPort()->WriteTrailer(&protocol, out);
    *sequence = protocol.Send(out);
    return buffer;
}

TEST(PortRouting, FramesGoToTheProtocolOfTheirId)
{
    RecordingPort port;
    RecordingProtocol it(&port, 2);
    RecordingProtocol ui(&port, 6);
    RecordingProtocol control(&port, 7);
    port.Deliver(MakeFrame(6, 1, 2, {}));
    port.Deliver(MakeFrame(7, 0, 1, {}));
    EXPECT_TRUE(it.log.empty());
    EXPECT_EQ(std::vector<std::string>{"receive 6/1/2 len 0"}, ui.log);
    EXPECT_EQ(std::vector<std::string>{"receive 7/0/1 len 0"}, control.log);
}

TEST(PortRouting, RegisterReplacesAndUnregisterEmptiesTheSlot)
{
    RecordingPort port;
    auto first = std::make_unique<RecordingProtocol>(&port, 7);
    RecordingProtocol second(&port, 7);
    EXPECT_FALSE(port.IsRegistered(first.get()));
    EXPECT_TRUE(port.IsRegistered(&second));
    port.Deliver(MakeFrame(7, 0, 0, {}));
    EXPECT_TRUE(first->log.empty());
    EXPECT_EQ(1u, second.log.size());

    first.reset();  // unregisters id 7, although the slot holds the second
    EXPECT_FALSE(port.IsRegistered(&second));
    // Id 7 has no protocol now, so the frame reaches neither object and second's log stays at one
    // entry.
    port.Deliver(MakeFrame(7, 0, 0, {}));
    EXPECT_EQ(1u, second.log.size());
    EXPECT_FALSE(port.IsRegistered(nullptr));
}

TEST(PortRouting, NotificationsReachEveryProtocolInIdOrder)
{
    RecordingPort port;
    std::vector<uint32_t> order;
    // A local struct can't use the test's local variables, so it is given a pointer to the vector.
    // Overriding OnConnect alone keeps connects out of log, while disconnects and errors still
    // reach the recording base class.
    struct Ordered : RecordingProtocol {
        Ordered(CPortBase* p, uint32_t id, std::vector<uint32_t>* order) : RecordingProtocol(p, id), order(order) {}
        void OnConnect() override { order->push_back(GetProtocolId()); }
        std::vector<uint32_t>* order;
    };
    // Constructed as 7, 2, 6, so a port that notified in order of registration would fail the
    // comparison.
    Ordered control(&port, 7, &order);
    Ordered it(&port, 2, &order);
    Ordered ui(&port, 6, &order);
    port.NotifyConnect();
    EXPECT_EQ((std::vector<uint32_t>{2, 6, 7}), order);
    port.NotifyDisconnect();
    port.NotifyError(CPortError{20, 5});
    EXPECT_EQ((std::vector<std::string>{"disconnect", "error 20/5"}), it.log);
}

TEST(PortRouting, AProtocolDeletedByAnotherDuringANotificationIsSkipped)
{
    RecordingPort port;
    auto victim = std::make_unique<RecordingProtocol>(&port, 6);
    struct Deleter : RecordingProtocol {
        using RecordingProtocol::RecordingProtocol;
        void OnDisconnect() override { victim->reset(); }
        std::unique_ptr<RecordingProtocol>* victim = nullptr;
    };
    // Id 2 is notified before id 6, so the victim is gone when its turn comes. A port walking
    // pointers collected beforehand would call a destroyed object.
    Deleter deleter(&port, 2);
    deleter.victim = &victim;
    port.NotifyDisconnect();
    EXPECT_EQ(nullptr, victim);
}

TEST(PortRouting, OnSentOnlyForAProtocolStillRegistered)
{
    RecordingPort port;
    auto control = std::make_unique<RecordingProtocol>(&port, 7);
    RecordingProtocol it(&port, 2);
    int32_t controlSequence = 0;
    int32_t itSequence = 0;
    // Both sends are pending together, so the sequence number has to tell whose completion
    // arrives.
    const std::vector<uint8_t> frame = SendEmptyFrame(*control, &controlSequence);
    SendEmptyFrame(it, &itSequence);
    EXPECT_EQ(MakeFrame(7, 0, 0, {}), std::vector<uint8_t>(frame.begin(), frame.begin() + 18));
    EXPECT_NE(controlSequence, itSequence);

    port.CompleteSend(itSequence);
    EXPECT_EQ(std::vector<std::string>{"sent " + std::to_string(itSequence)}, it.log);
    control.reset();
    port.CompleteSend(controlSequence);  // in flight when its protocol went away
    EXPECT_EQ(1u, it.log.size());
}

TEST(PortRouting, ErrorTextsOfTheCoreAndOfTheConcretePort)
{
    RecordingPort port;
    RecordingProtocol control(&port, 7);
    // Codes 1 to 7 have fixed texts in the core; 8 and 45 go to the concrete port, which puts the
    // number into its text.
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {1, "Port failure"},     {2, "Message CRC error"},     {3, "Buffer size error"},
        {4, "Unknown protocol"}, {5, "Unregistered protocol"}, {6, "Send failed"},
        {7, "Unknown message"},  {8, "Test port error 8"},     {45, "Test port error 45"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(text, control.GetErrorText(CPortError{code, 0})) << "code " << code;
}

TEST(PortRouting, FailedSendReturnsMinusOne)
{
    RecordingPort port;
    RecordingProtocol control(&port, 7);
    port.failSends = true;
    // Starts at 0, so a -1 afterwards can only come from Send.
    int32_t sequence = 0;
    SendEmptyFrame(control, &sequence);
    EXPECT_EQ(-1, sequence);
}

}  // namespace
