#pragma once

#include "platform/setup/SystemPlaces.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace Dromund::DriverInstaller {

// Installs the driver package this program carries: the INF goes into the
// driver store through the driver tools' InstallDriver, the udev rules into
// the local rules directory (unless the distribution package has installed
// the same rules already), and udev reloads its rules and looks at the
// instrument again. Says what it does on `out`, what went wrong on `err`.
class CDriverPackageInstaller {
public:
    CDriverPackageInstaller(Platform::Setup::CSystemPlaces places, std::FILE* out, std::FILE* err);

    // 0 when the package is installed, 1 otherwise. Files in place but udev
    // not there to apply them counts as installed: udev reads the rules when
    // it next starts.
    int Run();

private:
    bool AddInfToDriverStore();
    bool InstallRules();
    void ApplyRules();
    bool RunUdevadm(std::initializer_list<std::string> arguments, std::string* failure);
    void Say(const std::string& line);
    bool Fail(const std::string& message);

    Platform::Setup::CSystemPlaces places;
    std::FILE* out;
    std::FILE* err;
};

}  // namespace Dromund::DriverInstaller
