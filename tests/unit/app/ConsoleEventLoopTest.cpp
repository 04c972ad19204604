#include "app/terminal/ConsoleEventLoop.h"

#include "tests/support/WxEventLoop.h"

#include <gtest/gtest.h>

#include <wx/timer.h>

namespace {

// Counts the loop's waits: without a spin there are about two per timer
// event (one that ends when the timer is due, and at most one short one).
class CCountingLoop : public CConsoleEventLoop {
public:
    int DispatchTimeout(unsigned long timeout) override
    {
        ++waits;
        return CConsoleEventLoop::DispatchTimeout(timeout);
    }
    int waits = 0;
};

TEST(ConsoleEventLoop, WaitsForATimerWithoutSpinning)
{
    TestSupport::StartWx();
    CCountingLoop loop;
    wxEventLoopActivator active(&loop);
    constexpr int kTicks = 20;
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (++ticks == kTicks)
            loop.Exit();
    });
    timer.Start(7);
    loop.Run();
    EXPECT_EQ(kTicks, ticks);
    EXPECT_LE(loop.waits, 3 * kTicks);
}

}  // namespace
