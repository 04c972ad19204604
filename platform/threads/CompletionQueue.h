#pragma once

#include <chrono>
#include "Mutex.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace Platform {

class CTransfer;

// One finished transfer of a file bound to a completion queue: the key the
// file was bound with and the transfer record that identifies the operation.
struct CompletionPacket {
    uintptr_t key = 0;
    CTransfer* transfer = nullptr;
    size_t bytesTransferred = 0;
    int error = 0;
};

// A first-in, first-out queue of completion packets that one or more threads
// wait on. Thread-safe.
class CCompletionQueue {
public:
    void Post(const CompletionPacket& packet);

    // The oldest packet, waiting for one up to `timeout`; false when none came.
    bool Get(CompletionPacket* packet, std::chrono::milliseconds timeout);

private:
    CMutex lock;
    std::condition_variable_any posted;
    std::deque<CompletionPacket> packets GUARDED_BY(lock);
};

}  // namespace Platform
