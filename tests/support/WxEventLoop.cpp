#include "WxEventLoop.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <memory>
#include <stdexcept>

namespace TestSupport {

// wxAppConsole, not wxTheApp: code built without the GUI must not name the
// GUI application class.
namespace {

// After StartWx.
wxEventLoopBase& EventLoop()
{
    static std::unique_ptr<wxEventLoopBase> loop(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
    return *loop;
}

}  // namespace

void StartWx()
{
    static wxInitializer initializer;
    if (!initializer.IsOk())
        throw std::runtime_error("wxBase failed to start");
    // Made now, before a test starts the threads that post to it: a loop
    // first made while they already post would be handed to them unseen.
    EventLoop();
}

bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    StartWx();
    wxEventLoopBase& loop = EventLoop();
    wxEventLoopActivator active(&loop);
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        loop.DispatchTimeout(2);
    }
}

void RunEventLoopFor(std::chrono::milliseconds duration)
{
    RunEventLoopUntil([] { return false; }, duration);
}

}  // namespace TestSupport
