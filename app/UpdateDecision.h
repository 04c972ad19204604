#pragma once

#include <cstdint>

// A version and build of an OS, as the instrument and the image report them.
struct OsVersion {
    uint32_t version = 0;
    uint32_t build = 0;
};

// The terminal has no button to press, so before anything is erased it
// compares the OS the instrument runs with the one the program carries.
enum class UpdateDecision { Install, AlreadyUpToDate, ImageIsOlder };

// An instrument that cannot tell its OS (version or build unknown, 0xFFFF)
// gets the update: it may well be one whose OS is broken.
UpdateDecision DecideUpdate(const OsVersion& instrument, const OsVersion& image, bool reinstall, bool allowOlder);
