/*
 * Puts a driver package into the store and makes the devices it names take it. InstallDriver reads
 * the hardware IDs from the INF file, removes the devices that match them, adds the package
 * through AddDriverPackage and then triggers a property change on each matching device. The
 * outcome of each device is gathered in one result that can only rise.
 */
#include "DeviceMatching.h"
#include "DriverResults.h"
#include "DriverTools.h"
#include "InfLineSearch.h"
#include "platform/setup/WideText.h"

#include <cstring>

namespace Dromund::DriverTools {

int CDriverTools::InstallDriver(const std::wstring& infPath)
{
    if (!HasRights())
        return kFailure;
    std::vector<std::wstring> hardwareIds;
    // Both flags are true: every matching line counts, and the file may have any name, since a
    // package not yet in the store need not be called "oem" something.
    InfLineSearch search(store, log, L"USB\\VID", true, true, InfLineSearch::CollectHardwareId(&hardwareIds));
    if (const int result = search.Search(infPath)) {
        log.Write("Unable to get device IDs from INF file");
        return result;
    }
    // Devices still bound to an older package are removed first, one walk
    // per line that names them.
    for (const std::wstring& hardwareId : hardwareIds)
        RemoveDevices(hardwareId);
    std::wstring destinationName;
    std::filesystem::path destinationPath;
    if (AddDriverPackage(infPath, &destinationName, &destinationPath) != kSuccess) {
        log.Write("Unable to add INF");
        return kFailure;
    }
    // An INF file without a matching line leaves the list empty; the package is then still added
    // and the result is 0.
    int result = kSuccess;
    for (const std::wstring& hardwareId : hardwareIds) {
        log.Write("Checking for device with ID %S\n", hardwareId);
        const int walk = ForEachMatchingDevice(
            devices, {hardwareId},
            [&](const std::vector<Platform::Setup::CPresentDevice>&, const Platform::Setup::CPresentDevice& device,
                size_t) { return PropertyChangeCallback(device, &result); });
        // The walk's own code is not passed on: kWalkFailed is 2, which would rank below a reboot
        // request of 4 and means something else to callers, so it becomes 6.
        if (walk != kSuccess)
            RaiseResult(&result, kFailure);
    }
    return result;
}

int CDriverTools::AddDriverPackage(const std::wstring& infPath, std::wstring* destinationName,
                                   std::filesystem::path* destinationPath)
{
    log.Write("AddInfPath %S\n", infPath);
    std::filesystem::path fullPath;
    if (!Platform::Setup::CDriverStore::FullPathOf(Platform::Setup::ToUtf8(infPath), &fullPath)) {
        log.Write("Unable to create path from %S", infPath);
        return kFailure;
    }
    // The store answers with an errno value, 0 for success, which is why strerror can put it into
    // words.
    if (const int error = store.AddPackage(fullPath, destinationName, destinationPath)) {
        log.Write("Failed to add INF %S to %S: %s\n", Platform::Setup::ToWide(fullPath.string()),
                  Platform::Setup::ToWide(store.Directory().string()), std::strerror(error));
        return kFailure;
    }
    log.Write("Added %S\n", *destinationName);
    return kSuccess;
}

// A device a program holds (an update running) is not taken from its
// driver: it takes the package when it next connects, which the result
// says as it says a reboot.
int CDriverTools::PropertyChangeCallback(const Platform::Setup::CPresentDevice& device, int* result)
{
    const Platform::Setup::CDeviceChange change = devices.ChangeProperties(device);
    // The holder is tested before the error, so a held device gives 4 and not 6. The outcome
    // travels through `result` only; the return value is kSuccess in every case.
    if (!change.heldBy.empty()) {
        log.Write("%S: In use by %s; it takes the driver when it next connects\n", device.instanceId, change.heldBy);
        RaiseResult(result, kRebootRequired);
    } else if (change.error != 0) {
        log.Write("Error: Failed to invoke property change\n");
        RaiseResult(result, kFailure);
    } else if (change.needsReboot) {
        log.Write("Device needs to be rebooted\n");
        RaiseResult(result, kRebootRequired);
    } else {
        log.Write("Device property change triggered\n");
    }
    return kSuccess;
}

// Unlike the installation, this asks for no elevation first. Its failure code is 2, not 6.
int CDriverTools::RescanPlugAndPlayDevices()
{
    log.Write("Rescanning PnP devices...\n");
    return devices.Reenumerate() == 0 ? kSuccess : kWalkFailed;
}

}  // namespace Dromund::DriverTools
