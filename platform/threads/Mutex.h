#pragma once

#include <mutex>

// Clang's thread-safety analysis (-Wthread-safety) checks at compile time that
// data marked GUARDED_BY is only touched with its lock held. Other compilers
// see no annotation at all.
#if defined(__clang__)
#define TESSALY_THREAD_ANNOTATION(attribute) __attribute__((attribute))
#else
#define TESSALY_THREAD_ANNOTATION(attribute)
#endif

#define CAPABILITY(name) TESSALY_THREAD_ANNOTATION(capability(name))
#define SCOPED_CAPABILITY TESSALY_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(mutex) TESSALY_THREAD_ANNOTATION(guarded_by(mutex))
#define REQUIRES(...) TESSALY_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TESSALY_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TESSALY_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TESSALY_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace Platform {

// A std::mutex the analysis knows as a lock. Waiting for a condition takes a
// std::condition_variable_any with the CMutex itself as its lock: the wait
// unlocks and relocks it like any BasicLockable, and to the analysis the lock
// stays held across the wait, which is what the code around it may assume.
class CAPABILITY("mutex") CMutex {
public:
    void lock() ACQUIRE() { native.lock(); }
    void unlock() RELEASE() { native.unlock(); }

private:
    std::mutex native;
};

// Holds a CMutex for the scope it is declared in.
class SCOPED_CAPABILITY CLockGuard {
public:
    explicit CLockGuard(CMutex& mutex) ACQUIRE(mutex) : mutex(mutex) { mutex.lock(); }
    ~CLockGuard() RELEASE() { mutex.unlock(); }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    CMutex& mutex;
};

}  // namespace Platform
