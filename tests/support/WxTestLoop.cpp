#include "WxTestLoop.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <wx/apptrait.h>

#include <chrono>
#include <memory>

namespace TestSupport {

bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The application's traits make the loop that fits it: a console loop in
    // console tests, the toolkit's in window tests.
    std::unique_ptr<wxEventLoopBase> ownLoop;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop == nullptr) {
        ownLoop.reset(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
        loop = ownLoop.get();
    }
    wxEventLoopActivator activator(loop);
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        wxAppConsole::GetInstance()->ProcessPendingEvents();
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
