#pragma once

#include "platform/threads/Mutex.h"

#include <wx/event.h>

#include <cstdint>
#include <functional>

namespace Platform {

// Plays the part of a hidden message window: messages posted from any thread
// are handled one after the other, in posting order, on the thread that runs
// the wx event loop. Post is thread-safe; everything else is GUI-thread only.
class CGuiThreadSink : public wxEvtHandler {
public:
    using Handler = std::function<void(uint32_t message, uintptr_t parameter)>;

    explicit CGuiThreadSink(Handler handler);
    ~CGuiThreadSink() override;

    // 0 when queued; ESHUTDOWN once the sink is closed.
    int Post(uint32_t message, uintptr_t parameter);

    // Refuses every later post; messages already queued are still handled
    // while the sink exists.
    void Close();

private:
    void OnMessage(wxThreadEvent& event);

    Handler handler;
    CMutex lock;
    bool closed GUARDED_BY(lock) = false;
};

}  // namespace Platform
