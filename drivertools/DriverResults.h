#pragma once

namespace Dromund::DriverTools {

// The 32-bit result codes every driver tool returns to its caller.
constexpr int kSuccess = 0;
constexpr int kInstalledOlder = 1;    // version check: older than packaged, or none installed
constexpr int kInstalledCurrent = 2;  // version check: as new as or newer than packaged
constexpr int kWalkFailed = 2;        // rescan and device walker
constexpr int kNoMoreSections = 3;    // internal: the INF file has no further section
constexpr int kRebootRequired = 4;    // success, but a device takes the change only later (a reboot, or held)
constexpr int kDummyResult = 5;
constexpr int kFailure = 6;

// Within one walk over devices a result only grows: a later success never
// hides an earlier reboot request or failure.
inline void RaiseResult(int* result, int code)
{
    if (*result < code)
        *result = code;
}

}  // namespace Dromund::DriverTools
