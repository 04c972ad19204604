#include "platform/process/ProcessAge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

// The age follows the wall clock from the process's start: it grows by what
// the test sleeps (within the kernel's 10 ms tick), and a test process is
// not hours old.
TEST(ProcessAge, GrowsWithTheTimeSinceTheProcessStarted)
{
    const std::chrono::milliseconds before = Platform::TimeSinceProcessStart();
    std::this_thread::sleep_for(200ms);
    const std::chrono::milliseconds after = Platform::TimeSinceProcessStart();
    EXPECT_GE(after - before, 180ms);
    EXPECT_LT(after - before, 10s);
    EXPECT_LT(after, 1h);
}
