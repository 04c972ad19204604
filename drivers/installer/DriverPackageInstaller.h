#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace Dromund::DriverInstaller {

// Where the installer puts things. Taken from the environment so that tests
// can aim it at a temporary root; pkexec clears the environment, so a user
// who starts it elevated always gets the system's own places.
struct InstallerPlaces {
    // $KORVEL_UDEV_RULES_DIR, else /etc/udev/rules.d.
    std::filesystem::path rulesDirectory;
    // $KORVEL_UDEVADM, else udevadm from the system's directories; empty
    // when the system has no udev.
    std::filesystem::path udevadm;

    static InstallerPlaces FromEnvironment();
};

// Installs the driver package this program carries: the INF goes into the
// driver store through InstallDriver, the udev rules into the rules
// directory, and udev reloads its rules and looks at the instrument again.
// Says what it does on `out`, what went wrong on `err`.
class CDriverPackageInstaller {
public:
    CDriverPackageInstaller(InstallerPlaces places, std::FILE* out, std::FILE* err);

    // 0 when the package is installed, 1 otherwise.
    int Run();

private:
    bool AddInfToDriverStore();
    bool InstallRules();
    bool ReloadUdev();
    bool RunUdevadm(const std::string& what, std::initializer_list<std::string> arguments);
    bool Fail(const std::string& message);

    InstallerPlaces places_;
    std::FILE* out_;
    std::FILE* err_;
};

}  // namespace Dromund::DriverInstaller
