#pragma once

#include "platform/threads/ThreadRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace TestSupport {

// Expects `call`, made from a thread of its own, to stop the process with the
// thread rule's message naming `function`. The death test's child starts
// afresh: the objects under test run worker threads that a plain fork would
// not carry over.
inline void ExpectStopsOnAnotherThread(const std::function<void()>& call, const std::string& function)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread(call).join(), "thread rule broken: .*" + function + ".* entered from a thread other");
}

}  // namespace TestSupport
