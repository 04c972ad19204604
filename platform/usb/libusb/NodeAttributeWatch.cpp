/*
 * Sleeps on a thread of its own until the attributes of a wanted node change, then calls the
 * callback. Watch records the node and its directory under the lock; Run looks up each inotify
 * event in those two collections under the same lock. An eventfd next to the inotify descriptor
 * wakes the thread for shutdown.
 */
#include "NodeAttributeWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

namespace Platform::USB {

CNodeAttributeWatch::CNodeAttributeWatch(std::function<void()> changed) : changed(std::move(changed))
{
    inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // If either descriptor failed, no thread starts, and Watch then returns early because the
    // thread is not joinable.
    if (inotifyFd >= 0 && wakeFd >= 0)
        thread = std::thread(&CNodeAttributeWatch::Run, this);
}

CNodeAttributeWatch::~CNodeAttributeWatch()
{
    // Wake, join, then close: the thread still polls both descriptors until the join returns.
    if (thread.joinable()) {
        const uint64_t one = 1;
        // A write lost to a signal would leave the join waiting forever.
        while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread.join();
    }
    if (inotifyFd >= 0)
        ::close(inotifyFd);
    if (wakeFd >= 0)
        ::close(wakeFd);
}

// The node's directory is watched, not the node: a node the user may not
// read cannot be watched itself, and its directory reports the attribute
// changes of every file in it.
void CNodeAttributeWatch::Watch(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (!thread.joinable() || slash == std::string::npos || slash == 0)
        return;
    const std::string directory = path.substr(0, slash);
    // Held across the add and the insertions, so Run cannot look up an event before its directory
    // is recorded.
    CLockGuard guard(lock);
    if (nodes.count(path) != 0)
        return;
    // A second node in the same directory gets the same watch number back, so directories keeps
    // one entry for both.
    const int watch = ::inotify_add_watch(inotifyFd, directory.c_str(), IN_ATTRIB);
    if (watch < 0)
        return;
    directories[watch] = directory;
    nodes.insert(path);
}

void CNodeAttributeWatch::Run()
{
    pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        alignas(inotify_event) char buffer[4096];
        bool nodeChanged = false;
        ssize_t count = 0;
        while ((count = ::read(inotifyFd, buffer, sizeof buffer)) > 0) {
            // Released after each buffer, so changed() runs without the lock and may call Watch.
            CLockGuard guard(lock);
            for (char* at = buffer; at < buffer + count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Events vary in size: the name's padded length follows the fixed part.
                at += sizeof(inotify_event) + event->len;
                const auto directory = directories.find(event->wd);
                // An event without a name concerns the directory itself.
                if ((event->mask & IN_ATTRIB) == 0 || event->len == 0 || directory == directories.end())
                    continue;
                const std::string node = directory->second + "/" + event->name;
                if (nodes.erase(node) != 0)
                    nodeChanged = true;
            }
        }
        // A node that changed is watched again when it is refused again.
        if (nodeChanged)
            changed();
    }
}

}  // namespace Platform::USB
