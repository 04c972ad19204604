#pragma once

#include <chrono>

namespace Platform {

// How long ago the kernel started this process, to the kernel's clock tick
// (10 ms on most systems); zero when /proc cannot tell. Any thread.
std::chrono::milliseconds TimeSinceProcessStart();

}  // namespace Platform
