#include "Event.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace Platform {

// One waiting thread: its own condition, so that setting an event wakes only
// the threads that wait on that event.
struct EventWaiter {
    std::condition_variable wake;
};

namespace {

// One lock for every event of the process: a wait for any of several events
// then sees them all at once without ordering locks.
std::mutex& SharedLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

CEvent::CEvent(ResetMode mode, bool signalled) : mode(mode), signalled(signalled) {}

void CEvent::Set()
{
    std::lock_guard<std::mutex> guard(SharedLock());
    signalled = true;
    for (EventWaiter* waiter : waiters)
        waiter->wake.notify_one();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> guard(SharedLock());
    signalled = false;
}

bool CEvent::IsSet() const
{
    std::lock_guard<std::mutex> guard(SharedLock());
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
    std::unique_lock<std::mutex> lock(SharedLock());
    int found = kWaitTimedOut;
    auto ready = [&] {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->TryConsume()) {
                found = static_cast<int>(i);
                return true;
            }
        }
        return false;
    };
    if (ready() || timeout == std::chrono::milliseconds::zero())
        return found;
    EventWaiter waiter;
    for (CEvent* event : events)
        event->waiters.push_back(&waiter);
    if (timeout == kWaitForever)
        waiter.wake.wait(lock, ready);
    else
        waiter.wake.wait_for(lock, timeout, ready);
    for (CEvent* event : events) {
        auto& list = event->waiters;
        list.erase(std::find(list.begin(), list.end(), &waiter));
    }
    return found;
}

}  // namespace Platform
