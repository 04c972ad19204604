#pragma once

#include <chrono>
#include <functional>

namespace TestSupport {

// Starts wxBase once per process and makes the event loop the functions
// below run. Call it before creating any wx object or starting any thread
// that posts events: events queued before the application object exists are
// never handled.
void StartWx();

// Runs wx's event loop on the calling thread until `done` holds or `limit` has passed; true when `done` held.
bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Runs the loop for this long: timers fire and posted events are handled.
void RunEventLoopFor(std::chrono::milliseconds duration);

}  // namespace TestSupport
