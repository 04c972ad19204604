#include "WxTestLoop.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <chrono>

namespace TestSupport {

bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    wxEventLoop ownLoop;
    wxEventLoopActivator activator(active ? active : &ownLoop);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        wxTheApp->ProcessPendingEvents();
        if (done())
            break;
        loop->DispatchTimeout(2);
    }
    return true;
}

void RunEventLoopFor(int milliseconds)
{
    RunEventLoopUntil([] { return false; }, milliseconds);
}

}  // namespace TestSupport
