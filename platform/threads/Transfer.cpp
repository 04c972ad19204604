#include "Transfer.h"

#include "Event.h"

namespace Platform {

void CTransfer::Reset(CEvent* completionEvent)
{
    CLockGuard guard(lock);
    event = completionEvent;
    running = false;
    bytes = 0;
    errorCode = 0;
}

void CTransfer::Start()
{
    CLockGuard guard(lock);
    running = true;
    bytes = 0;
    errorCode = 0;
}

// The event is set before any waiter can see the result, so whoever reads a
// finished transfer also finds its event signalled.
void CTransfer::Finish(size_t bytesTransferred, int error)
{
    CLockGuard guard(lock);
    running = false;
    bytes = bytesTransferred;
    errorCode = error;
    if (event)
        event->Set();
    finished.notify_all();
}

void CTransfer::Abandon()
{
    CLockGuard guard(lock);
    running = false;
}

bool CTransfer::GetResult(bool wait, size_t* bytesTransferred, int* error)
{
    CLockGuard guard(lock);
    if (running && !wait)
        return false;
    finished.wait(lock, [this]() REQUIRES(lock) { return !running; });
    *bytesTransferred = bytes;
    *error = errorCode;
    return true;
}

}  // namespace Platform
