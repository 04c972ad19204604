#pragma once

#include "UpdateDecision.h"

#include <string>

// What --version prints: the program's name, its build and the version of
// the OS image it carries.
std::string VersionText();

// "v1.08, build 362": where two versions are compared the builds always
// show ("unknown" for a build the instrument cannot tell), although the
// engine's own format leaves the build out for even versions.
std::string VersionWithBuild(const OsVersion& os);
