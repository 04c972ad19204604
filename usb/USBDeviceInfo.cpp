/*
 * Turns the numeric kinds a device reports into display text.
 */
#include "USBDeviceInfo.h"

namespace Dromund::USB {

namespace {

// Taking long long keeps both signed and unsigned arguments intact: an interface function of -1
// gives "Unknown (-1)", and a firmware kind of 65535 gives "Unknown (65535)" and not a negative
// number.
std::wstring Unknown(long long value)
{
    return L"Unknown (" + std::to_wstring(value) + L")";
}

}  // namespace

CUSBDeviceInfo::CUSBDeviceInfo(uint8_t slot) : slot(slot) {}

std::wstring CUSBDeviceInfo::InterfaceFunctionName(int32_t value)
{
    switch (value) {
    case 0: return L"Main";
    case 1: return L"Trace";
    case 2: return L"DSP Monitor";
    default: return Unknown(value);
    }
}

std::wstring CUSBDeviceInfo::FirmwareKindName(uint32_t value)
{
    switch (value) {
    case 0: return L"OS";
    case 1: return L"Test";
    case 4: return L"Update";
    default: return Unknown(value);
    }
}

std::wstring CUSBDeviceInfo::BuildKindName(uint32_t value)
{
    switch (value) {
    case 0: return L"Release";
    case 1: return L"Debug";
    case 2: return L"Checked";
    default: return Unknown(value);
    }
}

}  // namespace Dromund::USB
