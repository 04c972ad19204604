#include "Event.h"

#include <condition_variable>
#include <mutex>

namespace Platform {

namespace {

// One lock and one condition for every event of the process: a wait for any
// of several events then needs no registration with each of them. The
// program has a handful of waiting threads, so the shared wake-ups cost
// nothing worth a finer scheme.
struct SharedState {
    std::mutex lock;
    std::condition_variable changed;
};

SharedState& Shared()
{
    static SharedState state;
    return state;
}

template <typename Ready>
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout, Ready ready)
{
    if (timeout == kWaitForever) {
        Shared().changed.wait(lock, ready);
        return true;
    }
    return Shared().changed.wait_for(lock, timeout, ready);
}

}  // namespace

CEvent::CEvent(ResetMode mode, bool signalled) : mode(mode), signalled(signalled) {}

void CEvent::Set()
{
    std::lock_guard<std::mutex> guard(Shared().lock);
    signalled = true;
    Shared().changed.notify_all();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> guard(Shared().lock);
    signalled = false;
}

bool CEvent::IsSet() const
{
    std::lock_guard<std::mutex> guard(Shared().lock);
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
    std::unique_lock<std::mutex> lock(Shared().lock);
    int found = kWaitTimedOut;
    WaitUntil(lock, timeout, [&] {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->TryConsume()) {
                found = static_cast<int>(i);
                return true;
            }
        }
        return false;
    });
    return found;
}

}  // namespace Platform
