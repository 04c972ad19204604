#pragma once

#include <functional>

namespace TestSupport {

// Runs the wx event loop (posted events, CallAfter, timers) until done()
// holds or timeoutMs passes; true when done() held. Tests linking
// tessaly_testsupport_wx get a console wx application set up before main's
// tests run, so timers and posted events work without a display.
bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Runs the loop for that long, whatever happens.
void RunEventLoopFor(int milliseconds);

}  // namespace TestSupport
