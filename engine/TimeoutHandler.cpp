/*
 * Keeps one reply time for the whole process, so a test's change reaches every client, and turns
 * wxTimer's notification into OnTimeout.
 */
#include "TimeoutHandler.h"

namespace Dromund::Port {

namespace {
int replyTimeoutMs = CTimeoutHandler::kReplyTimeoutMs;
}

bool CTimeoutHandler::Arm(int milliseconds)
{
    ASSERT_OWNING_THREAD(owningThread);
    return Start(milliseconds, wxTIMER_ONE_SHOT);
}

void CTimeoutHandler::Disarm()
{
    ASSERT_OWNING_THREAD(owningThread);
    // Disarming an idle timer does nothing, so callers need not track it.
    if (IsRunning())
        Stop();
}

int CTimeoutHandler::ReplyTimeoutMs()
{
    return replyTimeoutMs;
}

void CTimeoutHandler::SetReplyTimeoutMsForTests(int milliseconds)
{
    replyTimeoutMs = milliseconds;
}

void CTimeoutHandler::Notify()
{
    ASSERT_OWNING_THREAD(owningThread);
    OnTimeout();
}

}  // namespace Dromund::Port
