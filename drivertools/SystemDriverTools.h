#pragma once

#include "DriverTools.h"
#include "platform/setup/SystemPlaces.h"

#include <cstdint>
#include <functional>

namespace Dromund::DriverTools {

// Runs one driver tool on this system at `places`, with the process's own
// rights, logging to standard output. Nothing is kept afterwards. No
// exception gets out: one ends the tool as a failure.
int32_t RunOnSystem(const Platform::Setup::CSystemPlaces& places, const std::function<int(CDriverTools&)>& tool);

}  // namespace Dromund::DriverTools
