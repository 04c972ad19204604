/*
 * Hands completion packets from thread to thread through a deque under one lock: Post appends and
 * wakes one waiter, Get takes from the front.
 */
#include "CompletionQueue.h"

#include "Event.h"

namespace Platform {

void CCompletionQueue::Post(const CompletionPacket& packet)
{
    CLockGuard guard(lock);
    packets.push_back(packet);
    posted.notify_one();
}

bool CCompletionQueue::Get(CompletionPacket* packet, std::chrono::milliseconds timeout)
{
    CLockGuard guard(lock);
    auto ready = [this]() REQUIRES(lock) { return !packets.empty(); };
    // Kept apart from the timed wait because adding the largest milliseconds value to the current
    // time would overflow.
    if (timeout == kWaitForever)
        posted.wait(lock, ready);
    else if (!posted.wait_for(lock, timeout, ready))
        return false;
    *packet = packets.front();
    packets.pop_front();
    return true;
}

}  // namespace Platform
