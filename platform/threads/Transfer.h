#pragma once

#include "Mutex.h"

#include <condition_variable>
#include <cstddef>

namespace Platform {

class CEvent;

// The record of one asynchronous transfer: the caller owns it and keeps it
// alive until the transfer has finished; the backend starts and finishes it.
// A finished transfer signals its completion event, if it names one.
// Thread-safe: the backend finishes it on any thread while the owner waits.
class CTransfer {
public:
    CTransfer() = default;
    CTransfer(const CTransfer&) = delete;
    CTransfer& operator=(const CTransfer&) = delete;

    // Forgets the last result and names the event to signal (null: none).
    void Reset(CEvent* completionEvent = nullptr);

    // Backend side.
    void Start();
    void Finish(size_t bytesTransferred, int error);
    // A started transfer that could not be handed to the device after all:
    // it ends without result and without signalling anyone.
    void Abandon();

    // False while the transfer runs and `wait` is false; otherwise waits for
    // the end and gives the byte count and the errno value (0: success).
    bool GetResult(bool wait, size_t* bytesTransferred, int* error);

private:
    CMutex lock;
    std::condition_variable_any finished;
    CEvent* event GUARDED_BY(lock) = nullptr;
    bool running GUARDED_BY(lock) = false;
    size_t bytes GUARDED_BY(lock) = 0;
    int errorCode GUARDED_BY(lock) = 0;
};

}  // namespace Platform
