#pragma once

#include "platform/power/SleepInhibitor.h"

#include <set>

// The computer kept awake while any update of the process writes an
// instrument: each session holds the lock while its update runs, and the
// system may sleep again once none does. One inhibitor, so that a system
// without logind is warned of once, however many instruments update. GUI
// thread only.
class CSleepLock {
public:
    void Hold(const void* holder, bool held);

    Platform::CSleepInhibitor& Inhibitor() { return inhibitor; }
    const Platform::CSleepInhibitor& Inhibitor() const { return inhibitor; }

private:
    Platform::CSleepInhibitor inhibitor;
    std::set<const void*> holders;
};
