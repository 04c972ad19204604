#pragma once

#include <thread>

namespace Platform {

// Whether this build stops on a call made from the wrong thread: Debug builds
// do, release builds carry no check at all.
#ifdef NDEBUG
constexpr bool kThreadRulesChecked = false;
#else
constexpr bool kThreadRulesChecked = true;
#endif

// Prints which function was entered from a thread it does not belong to and
// stops the process.
[[noreturn]] void StopOnForeignThread(const char* function);

// The thread that owns an object: the one that created it, which for every
// object that keeps this record is the GUI thread. A call from any other
// thread races with the event loop without showing it anywhere near the call,
// so Debug builds stop right at it.
class COwningThread {
public:
#ifdef NDEBUG
    void Check(const char*) const {}
#else
    void Check(const char* function) const
    {
        if (std::this_thread::get_id() != owner)
            StopOnForeignThread(function);
    }

private:
    const std::thread::id owner = std::this_thread::get_id();
#endif
};

}  // namespace Platform

// At the public entry points of objects the GUI thread owns; names the
// function that was entered from the wrong thread.
#define ASSERT_OWNING_THREAD(owningThread) (owningThread).Check(__PRETTY_FUNCTION__)
