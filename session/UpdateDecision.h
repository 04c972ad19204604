#pragma once

#include <cstdint>

// What the instrument reports for a version or build it cannot tell.
constexpr uint32_t kUnknownVersion = 0xFFFF;

// A version and build of an OS, as the instrument and the image report them.
struct OsVersion {
    uint32_t version = 0;
    uint32_t build = 0;
};

// The terminal has no button to press, so before anything is erased it
// compares the OS the instrument runs with the one the program carries.
enum class UpdateDecision { Install, AlreadyUpToDate, ImageIsOlder };

// An instrument that cannot tell its OS version (kUnknownVersion) gets the
// update: it may well be one whose OS is broken. One that tells its version
// but not its build is refused an older image like any other, and gets the
// same version again.
UpdateDecision DecideUpdate(const OsVersion& instrument, const OsVersion& image, bool reinstall, bool allowOlder);
