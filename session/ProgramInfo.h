#pragma once

#include "ProgramVersion.h"

// Who this program is: the names and numbers it shows and reports.
namespace ProgramInfo {

// Fills the %s of the title and of the window's texts.
constexpr const char* kModelName = "Tessaly";
constexpr const char* kVendorName = "Korvel";
constexpr const char* kTitleFormat = "%s OS Update";

// The three numbers the application object carries; the build number is the
// one the window's build label and --version show.
constexpr int kProgramVersion = 111;
constexpr int kBuildNumber = ProgramVersion::kBuild;
constexpr int kProgramRevision = 0;

// The command's name and the package's version: "tessaly-os-update 1.0.245".
constexpr const char* kCommandName = "tessaly-os-update";
constexpr const char* kPackageVersion = ProgramVersion::kText;

// The name of the program's desktop entry (and of its metadata) without
// ".desktop": the window carries it as its application id and class, so
// that the desktop ties the window to its entry and icon.
constexpr const char* kDesktopId = "com.korvel.TessalyOSUpdate";

}  // namespace ProgramInfo
