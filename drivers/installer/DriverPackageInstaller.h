#pragma once

#include "platform/setup/SystemPlaces.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace Dromund::DriverInstaller {

// Installs the driver package this program carries: the INF goes into the
// driver store through the driver tools' InstallDriver, the udev rules into
// the local rules directory (unless the distribution package has installed
// the same rules already), and udev reloads its rules and looks at the
// instrument again. Removal takes the package out of the store again, with
// the rules the installer wrote. Says what it does on `out`, what went wrong
// on `err`, and keeps what the run came to in one line.
class CDriverPackageInstaller {
public:
    enum class Action { Install, Remove };

    CDriverPackageInstaller(Platform::Setup::CSystemPlaces places, std::FILE* out, std::FILE* err);

    // 0 when the package is installed (or removed), 1 otherwise. Files in
    // place but udev not there to apply them counts as installed: udev reads
    // the rules when it next starts.
    int Run(Action action = Action::Install);

    // What the run came to: what was done and what waits for later, or what
    // failed ("the Korvel USB Driver is installed; udev is not running, ...").
    const std::string& Outcome() const { return outcome; }

private:
    int Install();
    int Remove();
    bool AddInfToDriverStore();
    bool InstallRules();
    void ApplyRules();
    bool RunUdevadm(std::initializer_list<std::string> arguments, std::string* failure);
    void Say(const std::string& line);
    bool Fail(const std::string& message);

    Platform::Setup::CSystemPlaces places;
    std::FILE* out;
    std::FILE* err;
    std::string outcome;
    // What the installation leaves for later, each as a clause of the outcome.
    std::vector<std::string> later;
};

}  // namespace Dromund::DriverInstaller
