#include "CompletionQueue.h"

#include "Event.h"

namespace Platform {

void CCompletionQueue::Post(const CompletionPacket& packet)
{
    std::lock_guard<std::mutex> guard(lock);
    packets.push_back(packet);
    posted.notify_one();
}

bool CCompletionQueue::Get(CompletionPacket* packet, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(lock);
    auto ready = [this] { return !packets.empty(); };
    if (timeout == kWaitForever)
        posted.wait(guard, ready);
    else if (!posted.wait_for(guard, timeout, ready))
        return false;
    *packet = packets.front();
    packets.pop_front();
    return true;
}

}  // namespace Platform
