#pragma once

#include "UpdateDecision.h"

#include <optional>
#include <string>

// The OS image the program carries, as --version tells it: its version, or
// why it has none (fault empty and no version: none is carried).
struct CarriedImage {
    std::optional<OsVersion> version;
    std::string fault;
};

CarriedImage FindCarriedImage();

// What --version prints: "tessaly-os-update VERSION" with the package's
// version, then the program's name, its build and the version of the OS
// image it carries.
std::string VersionText();

// "v1.08, build 362": where two versions are compared the builds always
// show ("unknown" for a build the instrument cannot tell), although the
// engine's own format leaves the build out for even versions.
std::string VersionWithBuild(const OsVersion& os);
