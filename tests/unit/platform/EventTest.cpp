/*
 * Tests the threading primitives: events with manual and automatic reset, waits on several events
 * at once, the completion queue and the transfer result. Short sleeps give other threads time to
 * reach a wait or to wake from one, while waits without a limit show a lost wake-up as a hang.
 */
#include "platform/threads/CompletionQueue.h"
#include "platform/threads/Event.h"
#include "platform/threads/Transfer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Platform;
using std::chrono::milliseconds;

TEST(Event, ManualStaysSetAutoIsTakenByOneWait)
{
    CEvent manual(CEvent::ResetMode::Manual);
    CEvent automatic(CEvent::ResetMode::Auto);
    manual.Set();
    automatic.Set();
    // The second wait succeeds because a wait leaves a manual event set; the automatic one below
    // is used up by its first wait.
    EXPECT_TRUE(manual.Wait(milliseconds(0)));
    EXPECT_TRUE(manual.Wait(milliseconds(0)));
    EXPECT_TRUE(automatic.Wait(milliseconds(0)));
    EXPECT_FALSE(automatic.Wait(milliseconds(0)));
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());
}

TEST(Event, WaitForAnyGivesTheFirstSignalledAndConsumesOnlyIt)
{
    CEvent first(CEvent::ResetMode::Auto);
    CEvent second(CEvent::ResetMode::Auto);
    CEvent third(CEvent::ResetMode::Auto);
    EXPECT_EQ(kWaitTimedOut, WaitForAny({&first, &second, &third}, milliseconds(10)));

    third.Set();
    second.Set();
    // The position in the list decides, not the order of the Set() calls: third was set first, yet
    // index 1 wins. The signal of third is left for the next wait, which returns 2.
    EXPECT_EQ(1, WaitForAny({&first, &second, &third}, milliseconds(0)));
    EXPECT_TRUE(third.IsSet());
    EXPECT_EQ(2, WaitForAny({&first, &second, &third}, milliseconds(0)));
}

TEST(Event, WaitForAnyWakesWhenAnotherThreadSets)
{
    CEvent stop(CEvent::ResetMode::Manual);
    CEvent work(CEvent::ResetMode::Manual);
    std::thread setter([&] {
        std::this_thread::sleep_for(milliseconds(20));
        work.Set();
    });
    EXPECT_EQ(1, WaitForAny({&stop, &work}, kWaitForever));
    setter.join();
}

// Each set releases the waits it is meant for and no other: an auto-reset
// event one of its two waiters, an event nobody else waits on only its own.
TEST(Event, SettingReleasesOnlyTheWaitsOnThatEvent)
{
    CEvent shared(CEvent::ResetMode::Auto);
    CEvent other(CEvent::ResetMode::Manual);
    std::atomic<int> released{0};
    std::atomic<int> otherReleased{0};
    std::thread first([&] { released += shared.Wait(kWaitForever) ? 1 : 0; });
    std::thread second([&] { released += shared.Wait(kWaitForever) ? 1 : 0; });
    std::thread third([&] { otherReleased += WaitForAny({&other}, kWaitForever) == 0 ? 1 : 0; });
    // Gives the three threads time to block, so that the Set() below meets two waiters on shared.
    std::this_thread::sleep_for(milliseconds(20));

    shared.Set();
    // Long enough for a thread released by mistake to show up in the counters.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(1, released.load());
    EXPECT_EQ(0, otherReleased.load());
    EXPECT_FALSE(shared.IsSet()) << "the one wait took the signal";

    // Releases the waiter that the first Set() left behind; without this and the next line the
    // joins would never return.
    shared.Set();
    other.Set();
    first.join();
    second.join();
    third.join();
    EXPECT_EQ(2, released.load());
    EXPECT_EQ(1, otherReleased.load());
}

TEST(CompletionQueue, PacketsComeOutInPostingOrder)
{
    CCompletionQueue queue;
    CTransfer first;
    CTransfer second;
    CompletionPacket packet;
    EXPECT_FALSE(queue.Get(&packet, milliseconds(5)));

    // One thread posts both packets, so their order is fixed even though the reader may already be
    // waiting.
    std::thread poster([&] {
        queue.Post({1, &first, 10, 0});
        queue.Post({2, &second, 0, 5});
    });
    ASSERT_TRUE(queue.Get(&packet, kWaitForever));
    EXPECT_EQ(1u, packet.key);
    EXPECT_EQ(&first, packet.transfer);
    EXPECT_EQ(10u, packet.bytesTransferred);
    ASSERT_TRUE(queue.Get(&packet, kWaitForever));
    EXPECT_EQ(&second, packet.transfer);
    EXPECT_EQ(5, packet.error);
    poster.join();
}

TEST(Transfer, ResultIsReadyOnlyAfterFinishAndSignalsItsEvent)
{
    CEvent done(CEvent::ResetMode::Manual);
    CTransfer transfer;
    transfer.Reset(&done);
    transfer.Start();
    // Neither 99 is a value that Finish() passes, so the checks for 42 and 0 below prove that both
    // results were written.
    size_t bytes = 99;
    int error = 99;
    // Without waiting, a transfer that has started but not finished has no result to give.
    EXPECT_FALSE(transfer.GetResult(false, &bytes, &error));

    std::thread backend([&] {
        std::this_thread::sleep_for(milliseconds(10));
        transfer.Finish(42, 0);
    });
    ASSERT_TRUE(transfer.GetResult(true, &bytes, &error));
    EXPECT_EQ(42u, bytes);
    EXPECT_EQ(0, error);
    EXPECT_TRUE(done.IsSet());
    backend.join();
}
