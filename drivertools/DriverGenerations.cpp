/*
 * Holds the fixed descriptions of three driver generations, each built on the first call and
 * shared by reference afterwards, and formats the vendor ID as hardware IDs spell it.
 */
#include "DriverGenerations.h"

#include "platform/setup/WideText.h"
#include "usb/identification/SupportedDrivers.h"

#include <cstdio>

namespace Dromund::DriverTools {

const DriverGeneration& WinUSBGeneration()
{
    static const DriverGeneration kGeneration{L"korvelwinusb.inf",
                                              Platform::Setup::ToWide(USB::WinUSBInterfaceClass().ToString()),
                                              "70-korvel-tessaly.rules"};
    return kGeneration;
}

const DriverGeneration& USB64Generation()
{
    static const DriverGeneration kGeneration{L"korvel.inf", L"Korvel 64-bit USB Driver", ""};
    return kGeneration;
}

const DriverGeneration& CompositeDeviceGeneration()
{
    static const DriverGeneration kGeneration{L"korvelcd.inf", L"Korvel USB Composite Device", ""};
    return kGeneration;
}

std::wstring KorvelHardwareIdText()
{
    char text[16];
    // Four digits with leading zeros keep the text the same width as in a hardware ID: 0x12 would
    // give "VID_0012".
    std::snprintf(text, sizeof text, "VID_%04X", static_cast<unsigned>(USB::kKorvelVendorId));
    return Platform::Setup::ToWide(text);
}

}  // namespace Dromund::DriverTools
