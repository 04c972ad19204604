#pragma once

#include "DriverGenerations.h"
#include "DriverLog.h"
#include "platform/setup/DeviceTree.h"
#include "platform/setup/DriverStore.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Dromund::DriverTools {

// The driver tools on one system: its driver store, its devices and the
// process's rights. Synchronous and without state between calls; two tools
// must not run at once, since they change the same system state. Every step
// is logged; the results are those of DriverResults.h.
class CDriverTools {
public:
    // localRules: where the driver installer writes udev rules, which a
    // generation's removal takes away again; empty: none to take away.
    CDriverTools(Platform::Setup::CDriverStore& store, Platform::Setup::IDeviceTree& devices, CDriverLog& log,
                 std::function<bool()> isElevated, std::filesystem::path localRules = {});

    // 1 when the installed driver of the generation is older than the
    // packaged date ("month/day/year") or none is installed, 2 when it is as
    // new or newer, 6 on failure. Changes nothing.
    int VersionCheck(const DriverGeneration& generation, const std::wstring& packagedDate);

    // Removes the generation's present devices, driver packages and the udev
    // rules the installer wrote for it: 0, 4 or 6.
    int RemoveGeneration(const DriverGeneration& generation);

    // Adds the package and makes present devices take it: 0, 4 or 6.
    int InstallDriver(const std::wstring& infPath);

    // 0, or 2 when the system cannot re-enumerate.
    int RescanPlugAndPlayDevices();

    // The steps the public tools are made of.
    int FindDriverInfs(const DriverGeneration& generation, std::vector<std::wstring>* infs);
    int CheckInstalledInf(const DriverGeneration& generation, const std::wstring& name,
                          std::vector<std::wstring>* infs);
    int ReadNewestDriverDate(const std::wstring& name, std::tm* newest);
    int CheckElevation(bool* elevated);
    int RemoveDevices(const std::wstring& hardwareId);
    int RemoveDriverPackages(const std::wstring& identifier);
    int RemoveInstalledRules(const DriverGeneration& generation);
    void UninstallPackage(const std::wstring& infName, const std::wstring& line, int* result);
    int AddDriverPackage(const std::wstring& infPath, std::wstring* destinationName,
                         std::filesystem::path* destinationPath);

private:
    int ListInfFiles(std::vector<std::wstring>* names);
    bool HasRights();
    int RemoveDeviceCallback(const Platform::Setup::CPresentDevice& device, int* result);
    int PropertyChangeCallback(const Platform::Setup::CPresentDevice& device, int* result);

    Platform::Setup::CDriverStore& store;
    Platform::Setup::IDeviceTree& devices;
    CDriverLog& log;
    std::function<bool()> isElevated;
    std::filesystem::path localRules;
};

}  // namespace Dromund::DriverTools
