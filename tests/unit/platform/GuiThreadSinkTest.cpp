/*
 * Posts messages to a GUI thread sink and runs the wx event loop on the test thread to see them
 * handled there, in order, or refused with ESHUTDOWN once the sink is closed.
 */
#include "platform/gui/GuiThreadSink.h"
#include "tests/support/WxEventLoop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

TEST(GuiThreadSink, MessagesFromWorkersAreHandledInOrderOnTheLoopThread)
{
    TestSupport::StartWx();
    std::vector<std::pair<uint32_t, uintptr_t>> handled;
    std::thread::id handlerThread;
    Platform::CGuiThreadSink sink([&](uint32_t message, uintptr_t parameter) {
        // Needs no lock, because the handler is expected on the thread that runs the loop and
        // reads the results.
        handled.emplace_back(message, parameter);
        handlerThread = std::this_thread::get_id();
    });
    std::thread worker([&] {
        for (uintptr_t i = 0; i < 5; ++i)
            EXPECT_EQ(0, sink.Post(1025, i));
    });
    worker.join();
    ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return handled.size() == 5; }, 2s));
    EXPECT_EQ(std::this_thread::get_id(), handlerThread);
    for (uintptr_t i = 0; i < 5; ++i)
        EXPECT_EQ(std::make_pair(1025u, i), handled[i]);
}

TEST(GuiThreadSink, PostingAfterCloseFails)
{
    TestSupport::StartWx();
    int calls = 0;
    Platform::CGuiThreadSink sink([&](uint32_t, uintptr_t) { ++calls; });
    sink.Close();
    EXPECT_EQ(ESHUTDOWN, sink.Post(1, 0));
    // Gives a message that was queued in spite of the error a chance to arrive.
    TestSupport::RunEventLoopFor(20ms);
    EXPECT_EQ(0, calls);
}
