#pragma once

#include <string>

// What --version prints: the program's name, its build and the version of
// the OS image it carries.
std::string VersionText();
