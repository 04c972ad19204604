/*
 * Builds the store, the device tree, the log and the tools for one call, runs the given tool and
 * turns any exception into a failure code.
 */
#include "SystemDriverTools.h"

#include "DriverResults.h"
#include "platform/setup/Elevation.h"
#include "platform/setup/SysfsDeviceTree.h"

namespace Dromund::DriverTools {

int32_t RunOnSystem(const Platform::Setup::CSystemPlaces& places, const std::function<int(CDriverTools&)>& tool)
{
    try {
        Platform::Setup::CDriverStore store(places.driverStore);
        Platform::Setup::CSysfsDeviceTree devices(places.sysfs, places.udevadm, places.processes, places.deviceNodes);
        CDriverLog log = CDriverLog::ToStandardOutput();
        // The tools keep references to the three objects above, so they are declared last and
        // destroyed first.
        CDriverTools tools(store, devices, log, Platform::Setup::EffectiveUserIsRoot, places.localRules);
        return tool(tools);
    } catch (...) {
        return kFailure;
    }
}

}  // namespace Dromund::DriverTools
