#include "DriverPackageInstaller.h"

#include "drivertools/DriverGenerations.h"
#include "drivertools/DriverResults.h"
#include "drivertools/SystemDriverTools.h"
#include "platform/process/ChildProcess.h"
#include "platform/process/PrivateTempDirectory.h"
#include "platform/resources/Resource.h"
#include "platform/setup/FileBytes.h"
#include "platform/setup/WideText.h"
#include "usb/identification/SupportedDrivers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace Dromund::DriverInstaller {

namespace {

// What the installer carries (linked in by drivers/CMakeLists.txt).
constexpr const char* kInfType = "INF";
constexpr int kInfId = 1;
constexpr const char* kInfName = "korvelwinusb.inf";
constexpr const char* kRulesType = "UDEV";
constexpr int kRulesId = 1;

constexpr mode_t kDirectoryMode = 0755;
constexpr mode_t kRulesMode = 0644;
// Real rules files are a few lines; a larger one is not ours.
constexpr size_t kMaxRulesBytes = 64 * 1024;

std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

const std::string& RulesName()
{
    return DriverTools::WinUSBGeneration().udevRulesName;
}

// True when path holds exactly these bytes.
bool HoldsBytes(const fs::path& path, const Platform::ResourceBytes& bytes)
{
    std::string content;
    return Platform::Setup::ReadFileBytes(path, &content, kMaxRulesBytes) == 0 &&
           content == std::string(reinterpret_cast<const char*>(bytes.data), bytes.size);
}

// Every version of our rules begins with this line. A file under our name
// that does not is the administrator's own, and stays where it is.
constexpr char kRulesHeading[] = "# The Aurin Tessaly on USB";

bool HoldsOurRules(const fs::path& path)
{
    std::string content;
    return Platform::Setup::ReadFileBytes(path, &content, kMaxRulesBytes) == 0 && content.rfind(kRulesHeading, 0) == 0;
}

// Writes the file next to its final place and renames it over that place,
// so udev never reads half a rules file, and a link already standing there
// is replaced rather than followed.
int ReplaceFile(const fs::path& target, const uint8_t* data, size_t size, mode_t mode)
{
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno;
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    while (error == 0 && size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            error = errno;
            break;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

}  // namespace

CDriverPackageInstaller::CDriverPackageInstaller(Platform::Setup::CSystemPlaces places, std::FILE* out, std::FILE* err)
    : places(std::move(places)), out(out), err(err)
{
}

int CDriverPackageInstaller::Run(Action action)
{
    if (::geteuid() != 0) {
        Fail(std::string("the driver package can only be ") + (action == Action::Install ? "installed" : "removed") +
             " by the superuser (root)");
        return 1;
    }
    return action == Action::Install ? Install() : Remove();
}

int CDriverPackageInstaller::Install()
{
    if (!AddInfToDriverStore() || !InstallRules())
        return 1;
    ApplyRules();
    outcome = "the Korvel USB Driver is installed";
    for (const std::string& clause : later)
        outcome += "; " + clause;
    Say("The Korvel USB Driver is installed.");
    return 0;
}

// The rules the package installed stay: they go with the package.
int CDriverPackageInstaller::Remove()
{
    Say("Removing the Korvel USB Driver from the driver store " + places.driverStore.string());
    const int result = DriverTools::RunOnSystem(places, [](DriverTools::CDriverTools& tools) {
        return tools.RemoveGeneration(DriverTools::WinUSBGeneration());
    });
    if (result != DriverTools::kSuccess) {
        Fail("the Korvel USB Driver could not be removed from the driver store " + places.driverStore.string() +
             " (result " + std::to_string(result) + ")");
        return 1;
    }
    outcome = "the Korvel USB Driver is removed";
    Say("The Korvel USB Driver is removed.");
    return 0;
}

bool CDriverPackageInstaller::AddInfToDriverStore()
{
    const auto inf = Platform::FindResource(kInfType, kInfId);
    if (!inf)
        return Fail("this installer carries no driver package");
    // InstallDriver records the file's own name as the package's original
    // name, so the INF is handed over under its real name, from a directory
    // nobody else can write to.
    Platform::CPrivateTempDirectory directory("korvel-driver-");
    if (directory.Error() != 0)
        return Fail("cannot make a temporary directory: " + ErrorText(directory.Error()));
    if (const int error = directory.WriteNewFile(kInfName, inf->data, inf->size, 0600))
        return Fail(std::string("cannot write ") + kInfName + ": " + ErrorText(error));
    const std::wstring infPath = Platform::Setup::ToWide((directory.Path() / kInfName).string());
    Say(std::string("Adding the driver package ") + kInfName + " to the driver store");
    const int result = DriverTools::RunOnSystem(
        places, [&](DriverTools::CDriverTools& tools) { return tools.InstallDriver(infPath); });
    if (result == DriverTools::kRebootRequired) {
        Say("A connected Tessaly is in use and was left as it is: it takes the driver when it next connects.");
        later.push_back("a Tessaly in use was left as it is and takes the driver when it next connects");
        return true;
    }
    if (result != DriverTools::kSuccess)
        return Fail("the driver package could not be added to the driver store " + places.driverStore.string() +
                    " (result " + std::to_string(result) + ")");
    return true;
}

// A copy in the local directory would hide the package's rules for good,
// even after the package brings newer ones, so none is written when the
// package has installed the same rules, and a copy an earlier run wrote (of
// this version or an older one) is taken away again.
bool CDriverPackageInstaller::InstallRules()
{
    const auto rules = Platform::FindResource(kRulesType, kRulesId);
    if (!rules)
        return Fail("this installer carries no udev rules");
    const fs::path target = places.localRules / RulesName();
    const fs::path packaged = places.packagedRules / RulesName();
    if (HoldsBytes(packaged, *rules)) {
        Say("The udev rules " + packaged.string() + " are installed by the package");
        if (HoldsOurRules(target) && ::unlink(target.c_str()) == 0)
            Say("Removed the copy " + target.string());
        else if (::access(target.c_str(), F_OK) == 0)
            Say("The local rules " + target.string() +
                " are not ours and hide the package's: remove them to use the package's");
        return true;
    }
    if (const int error = Platform::Setup::MakeDirectories(places.localRules, kDirectoryMode))
        return Fail("cannot make " + places.localRules.string() + ": " + ErrorText(error));
    if (const int code = ReplaceFile(target, rules->data, rules->size, kRulesMode))
        return Fail("cannot write " + target.string() + ": " + ErrorText(code));
    Say("Installed the udev rules " + target.string());
    return true;
}

// Without a running udev (a container, a chroot) the rules cannot be applied
// now; they are in place, and udev reads them when it starts.
void CDriverPackageInstaller::ApplyRules()
{
    using Dromund::USB::kKorvelVendorId;
    using Dromund::USB::kTessalyProductId;
    std::string failure = "this system has no udevadm";
    if (!places.udevadm.empty()) {
        Say("Reloading the udev rules and applying them to a connected instrument");
        if (RunUdevadm({"control", "--reload-rules"}, &failure) &&
            RunUdevadm(
                {"trigger", "--action=add", "--subsystem-match=usb", "--attr-match=idVendor=" + Hex4(kKorvelVendorId),
                 "--attr-match=idProduct=" + Hex4(kTessalyProductId)},
                &failure))
            return;
    }
    Say("udev is not running (" + failure + "): the rules take effect when udev next starts.");
    later.push_back("udev is not running, so the rules take effect when it next starts");
}

bool CDriverPackageInstaller::RunUdevadm(std::initializer_list<std::string> arguments, std::string* failure)
{
    std::vector<std::string> command{places.udevadm.string()};
    command.insert(command.end(), arguments);
    const Platform::ChildExit child = Platform::RunAndWait(command);
    if (child.startError != 0)
        *failure = "cannot run " + command[0] + ": " + ErrorText(child.startError);
    else if (!child.exited || child.status != 0)
        *failure = "udevadm " + *arguments.begin() +
                   (child.exited ? " failed with exit status " : " ended by signal ") + std::to_string(child.status);
    else
        return true;
    return false;
}

void CDriverPackageInstaller::Say(const std::string& line)
{
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
}

bool CDriverPackageInstaller::Fail(const std::string& message)
{
    outcome = message;
    std::fprintf(err, "korvel-driver-installer: %s\n", message.c_str());
    std::fflush(err);
    return false;
}

}  // namespace Dromund::DriverInstaller
