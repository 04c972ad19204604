#include "DriverGenerations.h"

#include "platform/setup/WideText.h"
#include "usb/SupportedDrivers.h"

#include <cstdio>

namespace Dromund::DriverTools {

const DriverGeneration& WinUSBGeneration()
{
    static const DriverGeneration generation{
        L"korvelwinusb.inf", Platform::Setup::ToWide(USB::WinUSBInterfaceClass().ToString()),
        "70-korvel-tessaly.rules"};
    return generation;
}

const DriverGeneration& USB64Generation()
{
    static const DriverGeneration generation{L"korvel.inf", L"Korvel 64-bit USB Driver", ""};
    return generation;
}

const DriverGeneration& CompositeDeviceGeneration()
{
    static const DriverGeneration generation{L"korvelcd.inf", L"Korvel USB Composite Device", ""};
    return generation;
}

std::wstring KorvelHardwareIdText()
{
    char text[16];
    std::snprintf(text, sizeof text, "VID_%04X", static_cast<unsigned>(USB::kKorvelVendorId));
    return Platform::Setup::ToWide(text);
}

}  // namespace Dromund::DriverTools
