#include "DriverCheck.h"

#include "ResourceIds.h"
#include "drivertools/DriverResults.h"
#include "drivertools/DriverTools.h"
#include "platform/process/ChildProcess.h"
#include "platform/process/PrivateTempDirectory.h"
#include "platform/resources/Resource.h"
#include "platform/setup/Elevation.h"
#include "platform/setup/SysfsDeviceTree.h"
#include "platform/setup/SystemPlaces.h"

#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

namespace DriverCheck {

namespace {

constexpr const char* kInstallerName = "korvel-driver-installer";

// Readable, writable and executable by its owner only: the installer runs
// with the superuser's rights, so nobody else may touch it.
constexpr mode_t kInstallerMode = 0700;

std::vector<std::string> RootArguments(const fs::path& systemRoot)
{
    if (systemRoot.empty())
        return {};
    return {"--root", systemRoot.string()};
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

InstallerResult ResultOf(const Platform::ElevatedRun& run)
{
    using Outcome = Platform::ElevatedRun::Outcome;
    switch (run.outcome) {
    case Outcome::Ended:
        if (run.exitStatus == 0)
            return {InstallerResult::Outcome::Installed, {}};
        return {InstallerResult::Outcome::Failed, run.errors.empty()
                                                      ? "it ended with exit status " + std::to_string(run.exitStatus)
                                                      : Trimmed(run.errors)};
    case Outcome::NoElevation:
        return {InstallerResult::Outcome::NoElevation, {}};
    case Outcome::NotAuthorized:
        return {InstallerResult::Outcome::NotAuthorized, Trimmed(run.errors)};
    case Outcome::Dismissed:
        return {InstallerResult::Outcome::Dismissed, {}};
    case Outcome::NotStarted:
        break;
    }
    return {InstallerResult::Outcome::NotStarted, Trimmed(run.errors)};
}

}  // namespace

std::string InstallerFileName(const std::string& version)
{
    return "Korvel USB Driver v" + version + " Setup.exe";
}

bool InstalledDriverIsOlder(const fs::path& systemRoot, Log log)
{
    using namespace Dromund;
    const Platform::Setup::CSystemPlaces places = Platform::Setup::CSystemPlaces::ForThisProcess(systemRoot);
    Platform::Setup::CDriverStore store(places.driverStore);
    Platform::Setup::CSysfsDeviceTree devices(places.sysfs, {});
    DriverTools::CDriverLog lines = log == Log::Quiet ? DriverTools::CDriverLog([](const std::string&) {})
                                                      : DriverTools::CDriverLog::ToStandardOutput();
    DriverTools::CDriverTools tools(store, devices, lines, Platform::Setup::EffectiveUserIsRoot);
    return tools.VersionCheck(DriverTools::WinUSBGeneration(), kPackagedDriverDate) == DriverTools::kInstalledOlder;
}

fs::path FindInstalledInstaller(const fs::path& systemRoot)
{
    const fs::path root = systemRoot.empty() ? fs::path("/") : systemRoot;
    return Platform::FindRootOwnedProgram(kInstallerName, {root / "usr/sbin", root / "sbin", root / "usr/local/sbin"});
}

std::string InstallRuleCommand(const fs::path& systemRoot)
{
    const fs::path installed = FindInstalledInstaller(systemRoot);
    if (installed.empty())
        return {};
    std::string command = "sudo " + installed.string();
    for (const std::string& argument : RootArguments(systemRoot))
        command += " " + argument;
    return command;
}

InstallerResult RunInstaller(Platform::IElevatedLauncher& launcher, const std::string& version,
                             const fs::path& systemRoot)
{
    // The system's policy for the installed installer applies to this first
    // argument alone, so that nobody else's command line gets its prompt.
    std::vector<std::string> arguments{kInstallerAction};
    for (const std::string& argument : RootArguments(systemRoot))
        arguments.push_back(argument);
    // The installed one is the one the system's policy describes to the
    // user in plain words when it asks for the password.
    const fs::path installed = FindInstalledInstaller(systemRoot);
    if (!installed.empty())
        return ResultOf(launcher.RunElevatedAndWait(installed, arguments, installed.parent_path()));

    const auto carried = Platform::FindResource(ResourceIds::kDriverInstallerType, ResourceIds::kDriverInstallerId);
    if (!carried)
        return {InstallerResult::Outcome::NotWritten, "the program carries no driver installer"};
    const std::string fileName = InstallerFileName(version);
    Platform::CPrivateTempDirectory directory("korvel-usb-driver-");
    if (directory.Error() != 0)
        return {InstallerResult::Outcome::NotWritten,
                std::string("cannot make a temporary directory: ") + std::strerror(directory.Error())};
    // Half an installer must never run with the superuser's rights: a file
    // that could not be written whole is not started.
    if (const int error = directory.WriteNewFile(fileName, carried->data, carried->size, kInstallerMode))
        return {InstallerResult::Outcome::NotWritten,
                "cannot write " + (directory.Path() / fileName).string() + ": " + std::strerror(error)};
    return ResultOf(launcher.RunElevatedAndWait(directory.Path() / fileName, arguments, directory.Path()));
}

}  // namespace DriverCheck
