/*
 * Implements events, and waits for one or several of them, under a single process-wide lock. A
 * thread that has to wait puts an EventWaiter from its own stack on the list of each event it
 * names. Set marks the event and wakes those waiters, and each then tries TryConsume on its events
 * in order. The first to consume an auto-reset signal clears it, so another thread woken for the
 * same signal may find nothing and sleep on.
 */
#include "Event.h"

#include <algorithm>
#include <condition_variable>

namespace Platform {

// One waiting thread: its own condition, so that setting an event wakes only
// the threads that wait on that event.
struct EventWaiter {
    std::condition_variable_any wake;
};

// Constant-initialised, so events of other files' static objects find it.
CMutex CEvent::sharedLock;

CEvent::CEvent(ResetMode mode, bool signalled) : mode(mode), signalled(signalled) {}

void CEvent::Set()
{
    CLockGuard guard(sharedLock);
    signalled = true;
    for (EventWaiter* waiter : waiters)
        waiter->wake.notify_one();
}

void CEvent::Reset()
{
    CLockGuard guard(sharedLock);
    signalled = false;
}

bool CEvent::IsSet() const
{
    CLockGuard guard(sharedLock);
    return signalled;
}

bool CEvent::TryConsume()
{
    if (!signalled)
        return false;
    if (mode == ResetMode::Auto)
        signalled = false;
    return true;
}

bool CEvent::Wait(std::chrono::milliseconds timeout)
{
    return WaitForAny({this}, timeout) == 0;
}

int WaitForAny(const std::vector<CEvent*>& events, std::chrono::milliseconds timeout)
{
    CLockGuard guard(CEvent::sharedLock);
    int found = kWaitTimedOut;
    auto ready = [&]() REQUIRES(CEvent::sharedLock) {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->TryConsume()) {
                found = static_cast<int>(i);
                return true;
            }
        }
        return false;
    };
    // An event that is already signalled, or a zero timeout, is settled here without touching the
    // waiter lists.
    if (ready() || timeout == std::chrono::milliseconds::zero())
        return found;
    EventWaiter waiter;
    for (CEvent* event : events)
        event->waiters.push_back(&waiter);
    if (timeout == kWaitForever)
        waiter.wake.wait(CEvent::sharedLock, ready);
    else
        waiter.wake.wait_for(CEvent::sharedLock, timeout, ready);
    // The waiter dies with this stack frame, so its pointers must leave the lists while the lock
    // is still held. An event named twice was pushed twice and is erased twice.
    for (CEvent* event : events) {
        auto& list = event->waiters;
        list.erase(std::find(list.begin(), list.end(), &waiter));
    }
    return found;
}

}  // namespace Platform
