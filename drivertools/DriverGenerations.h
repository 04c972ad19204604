#pragma once

#include <string>

namespace Dromund::DriverTools {

// One generation of the maker's USB driver: the name its INF file had before
// the system copied it, and a text that a genuine INF of the generation holds
// in at least one line.
struct DriverGeneration {
    std::wstring originalInfName;
    std::wstring identifier;
    // The udev rules file the driver installer writes for the generation, so
    // that its removal takes access away again; empty when it has none.
    std::string udevRulesName;
};

// The identifier is the driver's device-interface class in registry form.
const DriverGeneration& WinUSBGeneration();
const DriverGeneration& USB64Generation();
const DriverGeneration& CompositeDeviceGeneration();

// "VID_3A7E": the maker's vendor ID as it appears inside hardware IDs.
std::wstring KorvelHardwareIdText();

}  // namespace Dromund::DriverTools
