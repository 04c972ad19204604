#include "SystemPlaces.h"

#include "platform/process/Caller.h"
#include "platform/process/ChildProcess.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace Platform::Setup {

namespace {

constexpr const char* kDriverStore = "/var/lib/korvel/driver-store";
constexpr const char* kSysfs = "/sys";
constexpr const char* kLocalRules = "/etc/udev/rules.d";
constexpr const char* kPackagedRules = "/usr/lib/udev/rules.d";

fs::path Below(const fs::path& root, const char* absolute)
{
    // Joining with an absolute path would discard root, so the leading slash goes first: root
    // /tmp/t and /sys give /tmp/t/sys.
    return root / fs::path(absolute).relative_path();
}

void OverrideFromEnvironment(fs::path& place, const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset; it cannot blank out a place.
    if (value != nullptr && *value != '\0')
        place = value;
}

}  // namespace

CSystemPlaces CSystemPlaces::OfTheSystem()
{
    return {kDriverStore, kSysfs, kLocalRules, kPackagedRules, Platform::FindSystemProgram("udevadm")};
}

CSystemPlaces CSystemPlaces::UnderRoot(const fs::path& root)
{
    return {Below(root, kDriverStore), Below(root, kSysfs), Below(root, kLocalRules), Below(root, kPackagedRules), {}};
}

CSystemPlaces CSystemPlaces::ForThisProcess(const fs::path& root)
{
    if (!root.empty())
        return UnderRoot(root);
    CSystemPlaces places = OfTheSystem();
    if (!Platform::EnvironmentIsUntrusted()) {
        OverrideFromEnvironment(places.driverStore, "KORVEL_DRIVER_STORE");
        OverrideFromEnvironment(places.sysfs, "KORVEL_SYSFS_ROOT");
    }
    return places;
}

}  // namespace Platform::Setup
