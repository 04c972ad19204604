#pragma once

#include <functional>
#include <string>

namespace Platform {

// Keeps the computer awake while an update writes the instrument's flash: a
// suspend in the middle would leave the instrument without an OS. Asks
// logind for a "block" inhibitor lock on sleep, idle and the lid switch; the
// lock lives as long as the file descriptor logind hands back, so closing it
// (or the process ending, however it ends) lets the system sleep again.
// Without a reachable system bus it says so once (on standard error, or to
// the warning sink given) and carries on: the update itself does not depend
// on it.
// GUI thread only.
class CSleepInhibitor {
public:
    // Empty: logind on the system bus. Otherwise a D-Bus peer at that address
    // that speaks logind's Manager interface (for tests).
    explicit CSleepInhibitor(std::string peerAddress = {});
    ~CSleepInhibitor();

    CSleepInhibitor(const CSleepInhibitor&) = delete;
    CSleepInhibitor& operator=(const CSleepInhibitor&) = delete;

    // false: keep the system awake until the next call with true.
    void SetSystemSleepAllowed(bool allowed);
    // Where the warning goes instead of standard error.
    void SetWarningSink(std::function<void(const std::string&)> sink) { warningSink = std::move(sink); }

    bool IsSleepBlocked() const { return sleepBlocked; }
    bool HoldsLock() const { return lockFd >= 0; }

private:
    void TakeLock();
    void ReleaseLock();
    void WarnOnce(const std::string& reason);

    std::string peerAddress;
    bool sleepBlocked = false;
    bool warned = false;
    int lockFd = -1;
    std::function<void(const std::string&)> warningSink;
};

}  // namespace Platform
