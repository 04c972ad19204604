#pragma once

#include "platform/process/ElevatedLauncher.h"

#include <string>

// The Korvel USB Driver the program carries (resource "BIN" 105, the
// driver installer) and what the computer has installed.
namespace DriverCheck {

// The packaged driver's date as an INF DriverVer line writes it
// (month/day/year), compared with the installed driver's.
constexpr const wchar_t* kPackagedDriverDate = L"04/09/2024";
// The packaged driver's version, as the installer's file name shows it.
constexpr const char* kPackagedDriverVersion = "4.04";

// "Korvel USB Driver v4.04 Setup.exe" for version "4.04".
std::string InstallerFileName(const std::string& version);

// True when the installed driver is older than the packaged one or none is
// installed. Quiet: the driver tools' log lines are not printed.
bool InstalledDriverIsOlder();

// What became of one run of the installer.
enum class InstallerRun {
    NoInstaller,  // the program carries none: nothing written or started
    NotWritten,   // the file could not be written (logged): nothing started
    NotStarted,   // it could not be started, or the user refused the rights
    Ended,        // it ran and has ended
};

// Writes the installer under InstallerFileName(version) into a private
// temporary directory (mode 0700; a new file, executable by its owner
// only), starts it with the superuser's rights through launcher, waits for
// it to end and removes the directory again. A failure to write is
// reported through the toolkit's log. Blocks the calling thread.
InstallerRun RunInstaller(Platform::IElevatedLauncher& launcher, const std::string& version);

}  // namespace DriverCheck
