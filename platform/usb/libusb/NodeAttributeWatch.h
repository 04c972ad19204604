#pragma once

#include "platform/threads/Mutex.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace Platform::USB {

// Tells when the permissions of a watched file change (inotify IN_ATTRIB):
// udev setting the access rights of a device node the user was refused, or
// an administrator changing its owner or mode. One thread of its own sleeps
// in poll() until that happens or the watch is destroyed; nothing polls.
// Watch may be called on any thread; `changed` is called on the watch's
// thread.
class CNodeAttributeWatch {
public:
    explicit CNodeAttributeWatch(std::function<void()> changed);
    ~CNodeAttributeWatch();
    CNodeAttributeWatch(const CNodeAttributeWatch&) = delete;
    CNodeAttributeWatch& operator=(const CNodeAttributeWatch&) = delete;

    // Starts watching the file (an absolute path) until its attributes
    // change once; a file already watched, or one that cannot be (no
    // inotify, its directory unreadable), is left as it is.
    void Watch(const std::string& path);

private:
    void Run();

    std::function<void()> changed;
    int inotifyFd = -1;
    int wakeFd = -1;
    CMutex lock;
    // The directories watched, by inotify watch, and the nodes in them that
    // are waited for.
    std::map<int, std::string> directories GUARDED_BY(lock);
    std::set<std::string> nodes GUARDED_BY(lock);
    std::thread thread;
};

}  // namespace Platform::USB
