#include "DriverCheck.h"

#include "ResourceIds.h"
#include "drivertools/DriverResults.h"
#include "drivertools/DriverTools.h"
#include "platform/process/PrivateTempDirectory.h"
#include "platform/resources/Resource.h"
#include "platform/setup/Elevation.h"
#include "platform/setup/SysfsDeviceTree.h"

#include <wx/log.h>

#include <cstring>

namespace DriverCheck {

namespace {

// Readable, writable and executable by its owner only: the installer runs
// with the superuser's rights, so nobody else may touch it.
constexpr mode_t kInstallerMode = 0700;

}  // namespace

std::string InstallerFileName(const std::string& version)
{
    return "Korvel USB Driver v" + version + " Setup.exe";
}

bool InstalledDriverIsOlder()
{
    using namespace Dromund;
    Setup::CDriverStore store(Setup::CDriverStore::DirectoryFromEnvironment());
    Setup::CSysfsDeviceTree devices(Setup::CSysfsDeviceTree::RootFromEnvironment(), {});
    DriverTools::CDriverLog quiet([](const std::string&) {});
    DriverTools::CDriverTools tools(store, devices, quiet, Setup::EffectiveUserIsRoot);
    return tools.VersionCheck(DriverTools::WinUSBGeneration(), kPackagedDriverDate) == DriverTools::kInstalledOlder;
}

InstallerRun RunInstaller(Platform::IElevatedLauncher& launcher, const std::string& version)
{
    const auto installer = Platform::FindResource(ResourceIds::kDriverInstallerType, ResourceIds::kDriverInstallerId);
    if (!installer)
        return InstallerRun::NoInstaller;
    const std::string fileName = InstallerFileName(version);
    Platform::CPrivateTempDirectory directory("korvel-usb-driver-");
    if (directory.Error() != 0) {
        wxLogError("Cannot make a temporary directory for the driver installer: %s", std::strerror(directory.Error()));
        return InstallerRun::NotWritten;
    }
    // Half an installer must never run with the superuser's rights: a file
    // that could not be written whole is not started.
    if (const int error = directory.WriteNewFile(fileName, installer->data, installer->size, kInstallerMode)) {
        wxLogError("Cannot write the driver installer %s: %s", (directory.Path() / fileName).string(),
                   std::strerror(error));
        return InstallerRun::NotWritten;
    }
    if (!launcher.RunElevatedAndWait(directory.Path() / fileName, directory.Path()))
        return InstallerRun::NotStarted;
    return InstallerRun::Ended;
}

}  // namespace DriverCheck
