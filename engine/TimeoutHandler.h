#pragma once

#include "platform/threads/ThreadRules.h"

#include <wx/timer.h>

namespace Dromund::Port {

// The one-shot reply timer every protocol client of the update inherits: armed
// after each request, disarmed by the reply; when it fires, OnTimeout runs.
// GUI thread only: the notification arrives through the wx event loop. The
// clients' own public operations check the same owning thread.
class CTimeoutHandler : public wxTimer {
public:
    // Every reply of the instrument is awaited this long.
    static constexpr int kReplyTimeoutMs = 60000;

    CTimeoutHandler() = default;

    // Starts (or restarts) the one-shot timer; true when it started.
    bool Arm(int milliseconds);
    void Disarm();

    // The time clients wait for a reply: kReplyTimeoutMs, unless a test
    // shortened it. The program itself never changes it.
    static int ReplyTimeoutMs();
    static void SetReplyTimeoutMsForTests(int milliseconds);

protected:
    virtual void OnTimeout() = 0;

    // The thread that created the client, which is the one that drives it.
    Platform::COwningThread owningThread;

private:
    void Notify() override;
};

}  // namespace Dromund::Port
