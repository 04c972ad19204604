#pragma once

#include "drivertools/DriverGenerations.h"
#include "drivertools/DriverTools.h"
#include "platform/setup/SimulatedDeviceTree.h"
#include "platform/setup/WideText.h"
#include "tests/support/TempDirectory.h"

#include <algorithm>
#include <string>
#include <vector>

// A system root in a temporary directory (a driver store and a udev rules
// directory in their places, as the tools' --root option lays them out),
// simulated devices, the log lines as written, and rights that a test can
// take away.
struct DriverToolsWorld {
    TestSupport::TempDirectory root;
    Platform::Setup::CDriverStore store{root.Path() / "var/lib/korvel/driver-store"};
    Platform::Setup::CSimulatedDeviceTree devices;
    std::vector<std::string> lines;
    Dromund::DriverTools::CDriverLog log{[this](const std::string& line) { lines.push_back(line); }};
    bool elevated = true;
    Dromund::DriverTools::CDriverTools tools{store, devices, log, [this] { return elevated; },
                                             root.Path() / "etc/udev/rules.d"};

    // An INF in the store as the store itself would have copied it in.
    void Install(const std::string& name, const std::string& originalName, const std::string& content)
    {
        root.Write("var/lib/korvel/driver-store/" + name, content);
        root.Write("var/lib/korvel/driver-store/" + name + ".original-name", originalName + "\n");
    }

    bool InStore(const std::string& name) const
    {
        return std::filesystem::exists(root.Path() / "var/lib/korvel/driver-store" / name);
    }

    bool Logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    std::string StorePath(const std::string& name) const
    {
        return (root.Path() / "var/lib/korvel/driver-store" / name).string();
    }

    void AddDevice(const std::wstring& instanceId, std::vector<std::wstring> hardwareIds)
    {
        devices.AddDevice({instanceId, std::move(hardwareIds), {L"USB\\Class_FF&SubClass_00&Prot_00"}, L"USB", ""});
    }

    size_t CallCount(const std::wstring& call) const
    {
        return static_cast<size_t>(std::count(devices.Calls().begin(), devices.Calls().end(), call));
    }
};

inline std::string WinUSBGuid()
{
    return Platform::Setup::ToUtf8(Dromund::DriverTools::WinUSBGeneration().identifier);
}

// A driver package of the WinUSB generation: its date, the hardware IDs of
// its device lines (repeats allowed) and, unless left out, its interface GUID.
inline std::string WinUSBInf(const std::string& date, const std::vector<std::string>& hardwareIds = {},
                             bool withIdentifier = true)
{
    std::string inf = "[Version]\nSignature = \"$Windows NT$\"\nDriverVer = " + date + ",4.4.0.0\n[Devices.NTamd64]\n";
    for (const std::string& id : hardwareIds)
        inf += "%Name% = Install, " + id + "\n";
    inf += "[Install.HW.AddReg]\n";
    if (withIdentifier)
        inf += "HKR,,DeviceInterfaceGUIDs,0x10000,\"" + WinUSBGuid() + "\"\n";
    return inf + "[Strings]\nName = \"Aurin Tessaly\"\n";
}
