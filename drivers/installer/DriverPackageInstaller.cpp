#include "DriverPackageInstaller.h"

#include "drivertools/KorvelDriverTools.h"
#include "platform/process/ChildProcess.h"
#include "platform/process/PrivateTempDirectory.h"
#include "platform/resources/Resource.h"
#include "platform/setup/WideText.h"
#include "usb/SupportedDrivers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Dromund::DriverInstaller {

namespace {

// What the installer carries (linked in by drivers/CMakeLists.txt).
constexpr const char* kInfType = "INF";
constexpr int kInfId = 1;
constexpr const char* kInfName = "korvelwinusb.inf";
constexpr const char* kRulesType = "UDEV";
constexpr int kRulesId = 1;
constexpr const char* kRulesName = "70-korvel-tessaly.rules";

constexpr int kInstallDriverSuccess = 0;
constexpr int kInstallDriverRebootRequired = 4;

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

InstallerPlaces InstallerPlaces::FromEnvironment()
{
    InstallerPlaces places;
    const char* rules = std::getenv("KORVEL_UDEV_RULES_DIR");
    places.rulesDirectory = rules != nullptr && *rules != '\0' ? fs::path(rules) : fs::path("/etc/udev/rules.d");
    const char* udevadm = std::getenv("KORVEL_UDEVADM");
    places.udevadm = udevadm != nullptr && *udevadm != '\0' ? fs::path(udevadm) : Platform::FindSystemProgram("udevadm");
    return places;
}

CDriverPackageInstaller::CDriverPackageInstaller(InstallerPlaces places, std::FILE* out, std::FILE* err)
    : places_(std::move(places)), out_(out), err_(err)
{
}

int CDriverPackageInstaller::Run()
{
    if (::geteuid() != 0) {
        Fail("the driver package can only be installed by the superuser (root)");
        return 1;
    }
    if (!AddInfToDriverStore() || !InstallRules() || !ReloadUdev())
        return 1;
    std::fprintf(out_, "The Korvel USB Driver is installed.\n");
    std::fflush(out_);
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
    const fs::path infPath = directory.Path() / kInfName;
    std::fprintf(out_, "Adding the driver package %s to the driver store\n", kInfName);
    std::fflush(out_);
    const int result = InstallDriver(Setup::ToWide(infPath.string()).c_str());
    if (result == kInstallDriverRebootRequired) {
        std::fprintf(out_, "A connected instrument takes the driver after a restart of the computer.\n");
        return true;
    }
    if (result != kInstallDriverSuccess)
        return Fail("the driver package could not be added (result " + std::to_string(result) + ")");
    return true;
}

bool CDriverPackageInstaller::InstallRules()
{
    const auto rules = Platform::FindResource(kRulesType, kRulesId);
    if (!rules)
        return Fail("this installer carries no udev rules");
    std::error_code error;
    fs::create_directories(places_.rulesDirectory, error);
    if (error)
        return Fail("cannot make " + places_.rulesDirectory.string() + ": " + error.message());
    const fs::path target = places_.rulesDirectory / kRulesName;
    if (const int code = ReplaceFile(target, rules->data, rules->size, 0644))
        return Fail("cannot write " + target.string() + ": " + ErrorText(code));
    std::fprintf(out_, "Installed the udev rules %s\n", target.c_str());
    std::fflush(out_);
    return true;
}

bool CDriverPackageInstaller::ReloadUdev()
{
    if (places_.udevadm.empty()) {
        std::fprintf(out_, "This system has no udev: nothing to reload.\n");
        return true;
    }
    using Dromund::USB::kKorvelVendorId;
    using Dromund::USB::kTessalyProductId;
    return RunUdevadm("Reloading the udev rules", {"control", "--reload-rules"}) &&
           RunUdevadm("Asking udev to look at the connected instruments again",
                      {"trigger", "--action=add", "--subsystem-match=usb", "--attr-match=idVendor=" + Hex4(kKorvelVendorId),
                       "--attr-match=idProduct=" + Hex4(kTessalyProductId)});
}

bool CDriverPackageInstaller::RunUdevadm(const std::string& what, std::initializer_list<std::string> arguments)
{
    std::vector<std::string> command{places_.udevadm.string()};
    command.insert(command.end(), arguments);
    std::fprintf(out_, "%s\n", what.c_str());
    std::fflush(out_);
    const Platform::ChildExit child = Platform::RunAndWait(command);
    if (child.startError != 0)
        return Fail("cannot run " + command[0] + ": " + ErrorText(child.startError));
    if (!child.exited || child.status != 0)
        return Fail(command[0] + " " + *arguments.begin() + (child.exited ? " failed with exit status " : " ended by signal ") +
                    std::to_string(child.status));
    return true;
}

bool CDriverPackageInstaller::Fail(const std::string& message)
{
    std::fprintf(err_, "korvel-driver-installer: %s\n", message.c_str());
    std::fflush(err_);
    return false;
}

}  // namespace Dromund::DriverInstaller
