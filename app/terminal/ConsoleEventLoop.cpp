/*
 * Turns a wait that timed out into a short sleep, and hands that loop to the application through
 * its traits.
 */
#include "ConsoleEventLoop.h"

#include <chrono>
#include <thread>

int CConsoleEventLoop::DispatchTimeout(unsigned long timeout)
{
    const int dispatched = wxConsoleEventLoop::DispatchTimeout(timeout);
    // A negative result means the wait timed out; a timeout of 0 only polls, so it must not sleep.
    if (dispatched < 0 && timeout > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return dispatched;
}

wxEventLoopBase* CConsoleAppTraits::CreateEventLoop()
{
    return new CConsoleEventLoop;
}
