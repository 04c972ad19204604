/*
 * Takes an installed driver off the system: its present devices first, then its packages in the
 * store, then its udev rules file. RemoveGeneration sets that order, because the hardware IDs that
 * lead to the devices are read from INF files in the store and must be collected before packages
 * are deleted. The outcomes of single devices and packages come back through an `int* result` that
 * RaiseResult only lets grow.
 */
#include "DeviceMatching.h"
#include "DriverResults.h"
#include "DriverTools.h"
#include "InfLineSearch.h"
#include "platform/setup/WideText.h"

#include <unistd.h>
#include <cerrno>
#include <set>

namespace Dromund::DriverTools {

// Lacking rights is not a failure of the check itself: the return value is kSuccess either way and
// the answer is in `*elevated`. Callers that need the rights go through HasRights, which looks at
// both.
int CDriverTools::CheckElevation(bool* elevated)
{
    *elevated = isElevated();
    if (!*elevated)
        log.Write("Process is not elevated to administrator, which is required for this function. Aborting\n");
    return kSuccess;
}

bool CDriverTools::HasRights()
{
    bool elevated = false;
    return CheckElevation(&elevated) == kSuccess && elevated;
}

int CDriverTools::RemoveGeneration(const DriverGeneration& generation)
{
    if (!HasRights())
        return kFailure;
    std::vector<std::wstring> infs;
    if (const int result = FindDriverInfs(generation, &infs)) {
        log.Write("Unable to get device IDs from INF file\n");
        return result;
    }
    std::vector<std::wstring> hardwareIds;
    // One search object serves all the files, so the IDs of each pile up in hardwareIds. It takes
    // every matching line, but only from files with "oem" in their name.
    InfLineSearch search(store, log, KorvelHardwareIdText(), true, false,
                         InfLineSearch::CollectHardwareId(&hardwareIds));
    // Only the last file's search decides; the earlier ones contribute what
    // they collected.
    int searchResult = kSuccess;
    // Without any INF file this loop and the device removal below do nothing, and both results
    // stay kSuccess. The packages and the rules file are then still looked for.
    for (const std::wstring& name : infs) {
        log.Write("Found driver content %S in path %S\n", generation.originalInfName, name);
        searchResult = search.Search(name);
    }
    if (searchResult != kSuccess) {
        log.Write("Unable to retreive device IDs from INF files\n");
        return searchResult;
    }
    // Each hardware ID is removed once, however many lines name it.
    const std::set<std::wstring> uniqueIds(hardwareIds.begin(), hardwareIds.end());
    int removalResult = kSuccess;
    for (const std::wstring& hardwareId : uniqueIds)
        removalResult = RemoveDevices(hardwareId);
    if (removalResult != kSuccess) {
        log.Write("Unable to remove devices\n");
        return removalResult;
    }
    // The rules go last and only once the packages are gone; a package that stays keeps its device
    // access.
    int result = RemoveDriverPackages(generation.identifier);
    if (result == kSuccess)
        result = RemoveInstalledRules(generation);
    return result;
}

// Only the installer's own file goes: rules a package installed elsewhere
// belong to the package manager.
int CDriverTools::RemoveInstalledRules(const DriverGeneration& generation)
{
    // Both parts are needed for a meaningful path: without the file name it would be the rules
    // directory itself, and without the directory a name relative to the working directory.
    if (generation.udevRulesName.empty() || localRules.empty())
        return kSuccess;
    const std::filesystem::path rules = localRules / generation.udevRulesName;
    const std::wstring name = Platform::Setup::ToWide(rules.string());
    // unlink takes away a symbolic link itself and leaves its target alone.
    if (::unlink(rules.c_str()) == 0) {
        log.Write("Removed udev rules %S\n", name);
        return kSuccess;
    }
    // A rules file that is already gone is what the caller wants, so a repeated removal succeeds.
    if (errno == ENOENT)
        return kSuccess;
    log.Write("Error: Failed to remove %S. Failcode %d\n", name, errno);
    return kFailure;
}

int CDriverTools::RemoveDevices(const std::wstring& hardwareId)
{
    log.Write("Removing devices ('%S')\n", hardwareId);
    // Stays kSuccess when no present device matches. Otherwise the worst outcome wins: a reboot
    // request (4) followed by a failure (6) gives 6, and a later success leaves it there.
    int result = kSuccess;
    ForEachMatchingDevice(
        devices, {hardwareId},
        [&](const std::vector<Platform::Setup::CPresentDevice>&, const Platform::Setup::CPresentDevice& device,
            size_t) { return RemoveDeviceCallback(device, &result); });
    return result;
}

// Every matching device is tried; the walk goes on after a failure. A
// device a program holds keeps its driver until it next connects, which
// takes nothing from the removal of the package itself.
int CDriverTools::RemoveDeviceCallback(const Platform::Setup::CPresentDevice& device, int* result)
{
    const Platform::Setup::CDeviceChange change = devices.RemoveDevice(device);
    // A held device is only logged and leaves `result` alone, whereas PropertyChangeCallback
    // raises it to 4 in the same case.
    if (!change.heldBy.empty()) {
        log.Write("%S: In use by %s; left as it is until it next connects\n", device.instanceId, change.heldBy);
    } else if (change.error != 0) {
        log.Write("%S: Failed\n", device.instanceId);
        RaiseResult(result, kFailure);
    } else if (change.needsReboot) {
        log.Write("%S: Reboot required\n", device.instanceId);
        RaiseResult(result, kRebootRequired);
    } else {
        log.Write("%S: Success\n", device.instanceId);
    }
    return kSuccess;
}

// Every "oem" INF file with a line holding the identifier goes, whatever its
// original name; the first one that cannot be removed ends the walk.
int CDriverTools::RemoveDriverPackages(const std::wstring& identifier)
{
    // With findAll false the search stops at the first matching line, so a file that holds the
    // identifier on several lines is uninstalled once. It is also what makes Search hand back the
    // result that UninstallPackage raised.
    InfLineSearch search(store, log, identifier, false, false,
                         [this](const std::wstring& name, const std::wstring& line, int* result) {
                             UninstallPackage(name, line, result);
                         });
    // The names are listed in full before the first package is removed, so the deletions do not
    // disturb the loop.
    std::vector<std::wstring> names;
    if (ListInfFiles(&names) != kSuccess)
        return kFailure;
    for (const std::wstring& name : names) {
        if (const int result = search.Search(name))
            return result;
    }
    return kSuccess;
}

// Has the shape of a search action, which returns nothing: a failure is reported by raising
// `*result`. The matching line itself is not needed.
void CDriverTools::UninstallPackage(const std::wstring& infName, const std::wstring&, int* result)
{
    log.Write("Removing '%S' from PnP repository...\n", infName);
    std::filesystem::path fullPath;
    if (!Platform::Setup::CDriverStore::FullPathOf(store.ResolveInfPath(infName), &fullPath)) {
        log.Write("Unable to create path from %S", infName);
        RaiseResult(result, kFailure);
        return;
    }
    const std::wstring fullName = Platform::Setup::ToWide(fullPath.string());
    // The store is given the bare file name, while the log lines show the full path.
    const int error = store.UninstallOemInf(Platform::Setup::ToWide(fullPath.filename().string()));
    if (error == 0) {
        log.Write("Successfully removed driver %S\n", fullName);
        return;
    }
    // Only the wording differs for missing permissions; either way the result becomes 6.
    if (error == EACCES || error == EPERM)
        log.Write("Error: Failed to remove %S. Access denied\n", fullName);
    else
        log.Write("Error: Failed to remove %S. Failcode %d\n", fullName, error);
    RaiseResult(result, kFailure);
}

}  // namespace Dromund::DriverTools
