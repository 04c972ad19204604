#pragma once

#include "Mutex.h"

#include <chrono>
#include <vector>

namespace Platform {

struct EventWaiter;

// An event object as the worker threads wait on it: signalled or not, reset
// by hand (manual) or by the one wait that it releases (auto).
// Thread-safe: any thread may set, reset or wait.
class CEvent {
public:
    enum class ResetMode { Manual, Auto };

    explicit CEvent(ResetMode mode, bool signalled = false);
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // Waits until the event is signalled or the time is up; true when it was.
    bool Wait(std::chrono::milliseconds timeout);

private:
    friend int WaitForAny(const std::vector<CEvent*>& events, std::chrono::milliseconds timeout);

    // True when signalled, consuming the signal of an auto-reset event.
    bool TryConsume() REQUIRES(sharedLock);

    // One lock for every event of the process: a wait for any of several
    // events then sees them all at once without ordering locks.
    static CMutex sharedLock;

    const ResetMode mode;
    bool signalled GUARDED_BY(sharedLock);
    // The threads waiting on this event right now; setting it wakes them
    // and nobody else.
    std::vector<EventWaiter*> waiters GUARDED_BY(sharedLock);
};

constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();
constexpr int kWaitTimedOut = -1;

// Waits until one of the events is signalled and returns its index (the first
// signalled one in list order), or kWaitTimedOut. An auto-reset event is reset
// only when it is the one returned.
int WaitForAny(const std::vector<CEvent*>& events, std::chrono::milliseconds timeout);

}  // namespace Platform
