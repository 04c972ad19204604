/*
 * Carries messages from any thread to a handler on the GUI thread by packing them into queued wx
 * events.
 */
#include "GuiThreadSink.h"

#include <cerrno>

namespace Platform {

CGuiThreadSink::CGuiThreadSink(Handler handler) : handler(std::move(handler))
{
    Bind(wxEVT_THREAD, &CGuiThreadSink::OnMessage, this);
}

CGuiThreadSink::~CGuiThreadSink()
{
    Close();
}

int CGuiThreadSink::Post(uint32_t message, uintptr_t parameter)
{
    // Held until the event is queued, so no post can slip in after Close() has returned.
    CLockGuard guard(lock);
    if (closed)
        return ESHUTDOWN;
    auto* event = new wxThreadEvent(wxEVT_THREAD);
    event->SetInt(static_cast<int>(message));
    event->SetExtraLong(static_cast<long>(parameter));
    // QueueEvent takes ownership of the event, so it is not deleted here.
    QueueEvent(event);
    return 0;
}

void CGuiThreadSink::Close()
{
    CLockGuard guard(lock);
    closed = true;
}

void CGuiThreadSink::OnMessage(wxThreadEvent& event)
{
    handler(static_cast<uint32_t>(event.GetInt()), static_cast<uintptr_t>(event.GetExtraLong()));
}

}  // namespace Platform
