#pragma once

#include "platform/process/ElevatedLauncher.h"

#include <filesystem>
#include <string>

// The Korvel USB Driver the program carries (resource "BIN" 105, the
// driver installer) and what the computer has installed. On Linux the
// driver is the USB access rule for the instrument; the driver store says
// whether it is installed: the installer and the distribution package (whose
// postinst runs the installer) both register it there.
//
// systemRoot: where the system is, for tests; empty for the real one.
namespace DriverCheck {

// The packaged driver's date as an INF DriverVer line writes it
// (month/day/year), compared with the installed driver's.
constexpr const wchar_t* kPackagedDriverDate = L"04/09/2024";
// The packaged driver's version, as the installer's file name shows it.
constexpr const char* kPackagedDriverVersion = "4.04";

// The installer's first argument when the program starts it: the one the
// polkit action of the installed installer is written for.
constexpr const char* kInstallerAction = "install";

// "Korvel USB Driver v4.04 Setup.exe" for version "4.04".
std::string InstallerFileName(const std::string& version);

// Whether the check logs the driver tools' lines on standard output.
enum class Log { Quiet, ToStandardOutput };

// True when the installed driver is older than the packaged one or none is
// installed.
bool InstalledDriverIsOlder(const std::filesystem::path& systemRoot, Log log = Log::Quiet);

// The installed korvel-driver-installer (/usr/sbin, /sbin or /usr/local/sbin
// below systemRoot), when it is owned and writable by root alone; empty when
// there is none.
std::filesystem::path FindInstalledInstaller(const std::filesystem::path& systemRoot);

// The command a user runs to install the USB access rule by hand, naming the
// installed installer by its path; empty when none is installed.
std::string InstallRuleCommand(const std::filesystem::path& systemRoot);

// What became of one run of the installer.
struct InstallerResult {
    enum class Outcome {
        Installed,      // it ran and installed the rule
        Failed,         // it ran and failed: text is its own error text
        NotWritten,     // the carried copy could not be written (or none is carried): text says why
        NoElevation,    // no pkexec: nothing ran
        NotAuthorized,  // pkexec could not get the rights: text is its message
        Dismissed,      // the user closed the password prompt
        NotStarted,     // it could not be started: text says why
    };
    Outcome outcome = Outcome::NotStarted;
    std::string text;
};

// Runs the installer with the superuser's rights through launcher and waits
// for it to end: the installed one when there is one, else the copy the
// program carries, written under InstallerFileName(version) into a private
// temporary directory (mode 0700, a new file executable by its owner only)
// that is removed afterwards. Blocks the calling thread.
InstallerResult RunInstaller(Platform::IElevatedLauncher& launcher, const std::string& version,
                             const std::filesystem::path& systemRoot);

}  // namespace DriverCheck
