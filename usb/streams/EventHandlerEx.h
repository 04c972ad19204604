#pragma once

#include "platform/threads/Mutex.h"

#include <wx/event.h>

#include <cstdint>

namespace Dromund {

// An event handler that stamps its id on the events it posts and posts them
// to the head of a chain of listening handlers; an event not handled (or
// skipped) there travels on along the chain.
// PostEvent is safe from any thread; the chain changes on the GUI thread.
class CEventHandlerEx : public wxEvtHandler {
public:
    explicit CEventHandlerEx(int32_t id);

    // The head of the chain; null means this object itself.
    void SetTarget(wxEvtHandler* handler);
    // The handler becomes the new head, in front of the current one.
    void AddListener(wxEvtHandler* handler);
    // False when the handler is not in the chain.
    bool RemoveListener(wxEvtHandler* handler);
    // Posts a clone of the event to the head; the GUI thread's event loop
    // handles it later.
    void PostEvent(wxEvent& event);
    int32_t GetId() const { return id; }

private:
    wxEvtHandler* Head() const REQUIRES(chainLock) { return target ? target : const_cast<CEventHandlerEx*>(this); }

    const int32_t id;
    // Worker threads post while the GUI thread may change the chain: once
    // RemoveListener returns, no post can reach the removed handler.
    mutable Platform::CMutex chainLock;
    wxEvtHandler* target GUARDED_BY(chainLock) = nullptr;
};

}  // namespace Dromund
