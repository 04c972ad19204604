#include "TimeoutHandler.h"

namespace Dromund::Port {

namespace {
int replyTimeoutMs = CTimeoutHandler::kReplyTimeoutMs;
}

bool CTimeoutHandler::Arm(int milliseconds)
{
    return Start(milliseconds, wxTIMER_ONE_SHOT);
}

void CTimeoutHandler::Disarm()
{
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
    OnTimeout();
}

}  // namespace Dromund::Port
