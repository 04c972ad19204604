/*
 * Runs the sleep inhibitor against a fake logind and compares both ends: what the inhibitor says
 * of itself and what the fake was asked for and still sees held. The fake is built first, because
 * the inhibitor takes its address on construction. A last test gives an address where no bus
 * exists and reads standard error instead.
 */
#include "FakeLogind.h"
#include "platform/power/SleepInhibitor.h"

#include <gtest/gtest.h>

namespace {

// The longer wait goes with checks that expect a lock to be gone, the shorter with checks that
// expect it still held.
constexpr int kReleaseWaitMs = 2000;
constexpr int kHeldWaitMs = 100;

TEST(SleepInhibitor, BlocksSleepIdleAndLidUntilAllowedAgain)
{
    FakeLogind logind;
    Platform::CSleepInhibitor inhibitor(logind.Address());
    inhibitor.SetSystemSleepAllowed(false);
    inhibitor.SetSystemSleepAllowed(false);
    EXPECT_TRUE(inhibitor.IsSleepBlocked());
    EXPECT_TRUE(inhibitor.HoldsLock());
    const auto requests = logind.Requests();
    ASSERT_EQ(1u, requests.size()) << "a second false takes no second lock";
    EXPECT_EQ("sleep:idle:handle-lid-switch", requests[0].what);
    EXPECT_EQ("block", requests[0].mode);
    EXPECT_EQ("Tessaly OS Update", requests[0].who);
    EXPECT_TRUE(logind.IsHeld(0, kHeldWaitMs));

    inhibitor.SetSystemSleepAllowed(true);
    EXPECT_FALSE(inhibitor.IsSleepBlocked());
    EXPECT_FALSE(inhibitor.HoldsLock());
    EXPECT_FALSE(logind.IsHeld(0, kReleaseWaitMs));

    // Blocking again needs a fresh request, so the new lock is the one at index 1.
    inhibitor.SetSystemSleepAllowed(false);
    EXPECT_EQ(2u, logind.Requests().size());
    EXPECT_TRUE(logind.IsHeld(1, kHeldWaitMs));
}

TEST(SleepInhibitor, DestructionReleasesTheLock)
{
    FakeLogind logind;
    {
        // The inner scope ends the inhibitor while the fake lives on to see the release.
        Platform::CSleepInhibitor inhibitor(logind.Address());
        inhibitor.SetSystemSleepAllowed(false);
        ASSERT_TRUE(logind.IsHeld(0, kHeldWaitMs));
    }
    EXPECT_FALSE(logind.IsHeld(0, kReleaseWaitMs));
}

TEST(SleepInhibitor, WithoutABusItSaysSoOnceAndCarriesOn)
{
    Platform::CSleepInhibitor inhibitor("unix:path=/nonexistent/tessaly-test-bus");
    testing::internal::CaptureStderr();
    inhibitor.SetSystemSleepAllowed(false);
    inhibitor.SetSystemSleepAllowed(true);
    inhibitor.SetSystemSleepAllowed(false);
    const std::string said = testing::internal::GetCapturedStderr();
    // The wish to block is kept although no lock was obtained, so the two queries differ here.
    EXPECT_TRUE(inhibitor.IsSleepBlocked());
    EXPECT_FALSE(inhibitor.HoldsLock());
    EXPECT_NE(std::string::npos, said.find("cannot keep the system awake")) << said;
    // Equal positions mean at most one newline, although two of the three calls ask for a lock.
    EXPECT_EQ(said.find('\n'), said.rfind('\n')) << "said more than once: " << said;
}

}  // namespace
