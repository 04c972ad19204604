/*
 * Exports the driver tools as plain C functions for other programs. Each function except Dummy
 * wraps one CDriverTools call in a lambda and hands it to RunOnThisSystem, which builds the tools
 * for that single call and returns the tool's code. Nothing is shared between calls.
 */
#include "KorvelDriverTools.h"

#include "DriverResults.h"
#include "SystemDriverTools.h"

using namespace Dromund::DriverTools;
using namespace Platform::Setup;

namespace {

// Each call looks at the system afresh, at the places this process may use.
int32_t RunOnThisSystem(const std::function<int(CDriverTools&)>& tool)
{
    return RunOnSystem(CSystemPlaces::ForThisProcess(), tool);
}

// A std::wstring must not be built from a null pointer, so null becomes an empty text.
std::wstring TextOf(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}

}  // namespace

// A version check without a date has no packaged driver to compare: a
// failure, told before the store is read.
extern "C" {

int32_t KorvelWinUSBVersionCheck(const wchar_t* packagedDate)
{
    if (packagedDate == nullptr)
        return kFailure;
    // The lambda may hold the caller's pointer by reference because the tool has finished running
    // when this call returns.
    return RunOnThisSystem(
        [&](CDriverTools& tools) { return tools.VersionCheck(WinUSBGeneration(), TextOf(packagedDate)); });
}

int32_t KorvelUSB64VersionCheck(const wchar_t* packagedDate)
{
    if (packagedDate == nullptr)
        return kFailure;
    return RunOnThisSystem(
        [&](CDriverTools& tools) { return tools.VersionCheck(USB64Generation(), TextOf(packagedDate)); });
}

int32_t KorvelCDVersionCheck(const wchar_t* packagedDate)
{
    if (packagedDate == nullptr)
        return kFailure;
    return RunOnThisSystem(
        [&](CDriverTools& tools) { return tools.VersionCheck(CompositeDeviceGeneration(), TextOf(packagedDate)); });
}

int32_t RemoveKorvelWinUSB(void)
{
    return RunOnThisSystem([](CDriverTools& tools) { return tools.RemoveGeneration(WinUSBGeneration()); });
}

int32_t RemoveKorvelUSB64(void)
{
    return RunOnThisSystem([](CDriverTools& tools) { return tools.RemoveGeneration(USB64Generation()); });
}

int32_t RemoveKorvelCD(void)
{
    return RunOnThisSystem([](CDriverTools& tools) { return tools.RemoveGeneration(CompositeDeviceGeneration()); });
}

int32_t InstallDriver(const wchar_t* infPath)
{
    // A null path is not turned away here as a null date is; it reaches the tool as an empty text.
    return RunOnThisSystem([&](CDriverTools& tools) { return tools.InstallDriver(TextOf(infPath)); });
}

int32_t RescanPlugAndPlayDevices(void)
{
    return RunOnThisSystem([](CDriverTools& tools) { return tools.RescanPlugAndPlayDevices(); });
}

// Answers 5 without looking at the system, so a caller can test that the library loads and can be
// called.
int32_t Dummy(void)
{
    return kDummyResult;
}

}  // extern "C"
