/*
 * Plays the other end of the display protocol for one client: a test calls a request, hands
 * encoded replies to a recording port, then compares the client's state, the frames it sent and
 * the calls it made on its finish interface. QueryInfo, Begin and End leave the client waiting,
 * and the next event decides whether it becomes Ready, keeps waiting or turns Broken. Text and
 * Progress wait for nothing but need a display list first. Time-outs arrive through the wx event
 * loop, so tests about them must run that loop; replies, errors and disconnects are delivered by
 * direct calls.
 */
#include "engine/TimeoutHandler.h"
#include "engine/UIProtocol.h"
#include "protocol/ui/UIMessages.h"
#include "tests/support/MessageCodec.h"
#include "tests/support/WxEventLoop.h"

#include <gtest/gtest.h>

#include <functional>

using Dromund::Protocol::UI::CUIProtocol;
using Dromund::Protocol::UI::DisplayItem;
using TestSupport::DecodeMessage;
using TestSupport::EncodeMessage;
namespace UI = Kappel::Protocol::UI;

namespace {

// Writes all three callbacks to one log, so comparing the log also checks their order and that
// none came twice.
class RecordedFinish : public Dromund::Protocol::UI::IUIFinish {
public:
    void AfterUIBegin(bool error) override { log.push_back(error ? "begin error" : "begin ok"); }
    void AfterUIEnd(bool error) override { log.push_back(error ? "end error" : "end ok"); }
    void OnInfoRecevied(bool error, uint32_t count, const DisplayItem*) override
    {
        log.push_back((error ? "info error " : "info ok ") + std::to_string(count));
    }
    std::vector<std::string> log;
};

class UIClientTest : public testing::Test {
protected:
    UIClientTest() { TestSupport::StartWx(); }

    void Reply(const std::vector<uint8_t>& frame) { port.Deliver(frame); }

    // The count is taken from the list itself, so it agrees with the records sent. The list must
    // fit the message's item array, as the copy has no bound of its own.
    void ReplyInfo(uint32_t result, std::vector<UI::CRpyInfo::CItem> items)
    {
        Reply(EncodeMessage<UI::CRpyInfo>(6, 1, [&](UI::CRpyInfo& m) {
            m.result = result;
            m.count = static_cast<uint32_t>(items.size());
            for (size_t i = 0; i < items.size(); ++i)
                m.items[i] = items[i];
        }));
    }

    // The message type appears only in the template argument, so callers have to name it.
    template <typename Ack>
    void ReplyAck(uint32_t result)
    {
        Reply(EncodeMessage<Ack>(6, 1, [&](Ack& m) { m.result = result; }));
    }

    // Call it only when the newest frame is a progress request: back() needs at least one sent
    // frame, and value() needs one that decodes as this type.
    UI::CReqProgress LastProgress() const
    {
        return DecodeMessage<UI::CReqProgress>(port.sent.back().bytes, 6, 1).value();
    }

    TestSupport::RecordingPort port;
    RecordedFinish finish;
    // Declared last because it is built from the addresses of the port and the recorder, and so it
    // is also destroyed before them.
    CUIProtocol client{&port, &finish};
};

TEST_F(UIClientTest, TextAndProgressNeedADisplayList)
{
    EXPECT_EQ(CUIProtocol::kNoDisplay, client.Progress(10));
    EXPECT_EQ(CUIProtocol::kNoDisplay, client.Text("Erasing..."));
    EXPECT_TRUE(port.sent.empty());

    EXPECT_EQ(CUIProtocol::kSent, client.QueryInfo());
    EXPECT_EQ(CUIProtocol::AwaitInfo, client.GetState());
    ReplyInfo(0, {});
    EXPECT_EQ(CUIProtocol::Ready, client.GetState());
    EXPECT_EQ(std::vector<std::string>{"info ok 0"}, finish.log);
    // An empty list is a valid reply but still gives no display. The one frame counted below is
    // the query, so the refused progress sent nothing.
    EXPECT_EQ(CUIProtocol::kNoDisplay, client.Progress(10));
    EXPECT_EQ(1u, port.sent.size());
}

TEST_F(UIClientTest, RequestsWhileAReplyIsAwaitedAreRefused)
{
    client.QueryInfo();
    for (const auto& request : std::vector<std::function<int()>>{
             [&] { return client.QueryInfo(); }, [&] { return client.Begin(); }, [&] { return client.End(); },
             [&] { return client.Progress(1); }, [&] { return client.Text("x"); }})
        EXPECT_EQ(CUIProtocol::kNotReady, request());
    // The single frame is the first QueryInfo, whose reply is never delivered; the five refused
    // calls added none.
    EXPECT_EQ(1u, port.sent.size());
}

TEST_F(UIClientTest, ProgressAndTextKeepTheStateAndCarryTheDisplayFlag)
{
    client.QueryInfo();
    ReplyInfo(0, {{0, 2, 0}, {1, 0, 0}});
    EXPECT_EQ(CUIProtocol::kSent, client.Text("Receiving..."));
    EXPECT_EQ("Receiving...", DecodeMessage<UI::CReqText>(port.sent.back().bytes, 6, 1).value().GetText());
    EXPECT_EQ(CUIProtocol::kSent, client.Progress(42));
    EXPECT_EQ(1u, LastProgress().second) << "first record's second value 2 is above 1";
    EXPECT_EQ(42u, LastProgress().percent);
    EXPECT_EQ(CUIProtocol::Ready, client.GetState());
}

TEST_F(UIClientTest, ASecondValueOfOneOrLessSendsZero)
{
    client.QueryInfo();
    // The second value 1 is the limit: 1 sends 0 here, while 2 sent 1 in the test before.
    ReplyInfo(0, {{0, 1, 0}});
    client.Progress(5);
    EXPECT_EQ(0u, LastProgress().second);
}

TEST_F(UIClientTest, AFailedDisplayListLeavesItWaiting)
{
    client.QueryInfo();
    // The reply carries one record, yet with result 1 it is reported with count 0. The state does
    // not move either, so a Begin is still refused.
    ReplyInfo(1, {{0, 2, 0}});
    EXPECT_EQ(std::vector<std::string>{"info error 0"}, finish.log);
    EXPECT_EQ(CUIProtocol::AwaitInfo, client.GetState());
    EXPECT_EQ(CUIProtocol::kNotReady, client.Begin());
}

TEST_F(UIClientTest, ARefusedBeginStillReturnsToReadyButARefusedEndBreaksIt)
{
    client.QueryInfo();
    ReplyInfo(0, {{0, 2, 0}});
    client.Begin();
    // Result 1 refuses the begin, but the client goes back to Ready; otherwise the End below could
    // not be sent. The same result for the end leaves it Broken.
    ReplyAck<UI::CAckBegin>(1);
    EXPECT_EQ(CUIProtocol::Ready, client.GetState());
    client.End();
    ReplyAck<UI::CAckEnd>(1);
    EXPECT_EQ(CUIProtocol::Broken, client.GetState());
    EXPECT_EQ((std::vector<std::string>{"info ok 1", "begin error", "end error"}), finish.log);
    EXPECT_EQ(CUIProtocol::kNotReady, client.Progress(1));
}

TEST_F(UIClientTest, RepliesOutOfTurnAreIgnored)
{
    // Nothing was requested, so even replies with result 0 must neither reach the log nor move the
    // state.
    ReplyAck<UI::CAckBegin>(0);
    ReplyAck<UI::CAckEnd>(0);
    ReplyInfo(0, {{0, 2, 0}});
    EXPECT_TRUE(finish.log.empty());
    EXPECT_EQ(CUIProtocol::Ready, client.GetState());
}

TEST_F(UIClientTest, PortErrorsBreakItOnlyWhileAReplyIsAwaitedAndTellNobody)
{
    // No reply is awaited yet, so this error changes nothing. In the loop each client has one
    // request open when the error comes.
    port.NotifyError(Kappel::Port::CPortError{19, 0});
    EXPECT_EQ(CUIProtocol::Ready, client.GetState());
    const struct {
        const char* name;
        int (CUIProtocol::*request)();
    } cases[] = {{"display list", &CUIProtocol::QueryInfo}, {"begin", &CUIProtocol::Begin}, {"end", &CUIProtocol::End}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own recorder and client, because a client left Broken would refuse
        // the next request.
        RecordedFinish told;
        CUIProtocol waiting(&port, &told);
        ASSERT_EQ(CUIProtocol::kSent, (waiting.*c.request)());
        port.NotifyError(Kappel::Port::CPortError{2, 0});
        EXPECT_EQ(CUIProtocol::Broken, waiting.GetState());
        EXPECT_TRUE(told.log.empty()) << "the engine stops on the same error; nobody here is told";
    }
}

TEST_F(UIClientTest, AReplyThatNeverComesBreaksItAndIsReportedAsAFailedOne)
{
    const struct {
        const char* name;
        int (CUIProtocol::*request)();
        const char* reported;
    } cases[] = {
        {"display list", &CUIProtocol::QueryInfo, "info error 0"},
        {"begin", &CUIProtocol::Begin, "begin error"},
        {"end", &CUIProtocol::End, "end error"},
    };
    // The time-out is a static setting shared by all handlers. It is shortened before the requests
    // and put back at the end, so that later tests do not inherit 30 ms.
    Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedFinish reported;
        CUIProtocol waiting(&port, &reported);
        ASSERT_EQ(CUIProtocol::kSent, (waiting.*c.request)());
        ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return !reported.log.empty(); }, std::chrono::seconds(2)));
        EXPECT_EQ(std::vector<std::string>{c.reported}, reported.log);
        EXPECT_EQ(CUIProtocol::Broken, waiting.GetState());
    }
    Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(Dromund::Port::CTimeoutHandler::kReplyTimeoutMs);
}

TEST_F(UIClientTest, ADisconnectStopsItsTimerAndTellsNobody)
{
    Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(30);
    client.QueryInfo();
    port.NotifyDisconnect();
    EXPECT_EQ(CUIProtocol::Broken, client.GetState());
    // Waits 100 ms, over three times the 30 ms time-out, so a timer still running would have put
    // an info error in the log.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(finish.log.empty());
    Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(Dromund::Port::CTimeoutHandler::kReplyTimeoutMs);
}

TEST(TimeoutHandler, ArmRestartsAndDisarmOnAStoppedTimerDoesNothing)
{
    TestSupport::StartWx();
    struct Counter : Dromund::Port::CTimeoutHandler {
        void OnTimeout() override { ++fired; }
        int fired = 0;
    } timer;
    timer.Disarm();
    EXPECT_TRUE(timer.Arm(80));
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(timer.Arm(80)) << "restarts the full time";
    // By now 100 ms have passed since the first Arm, beyond its 80 ms, but only 50 ms since the
    // second. A count of 0 therefore shows that the second call replaced the first deadline.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(0, timer.fired);
    EXPECT_TRUE(TestSupport::RunEventLoopUntil([&] { return timer.fired == 1; }, std::chrono::seconds(2)));
    // Runs on for longer than one 80 ms period, so a repeating timer would fire a second time.
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(1, timer.fired) << "one shot";
}

}  // namespace
