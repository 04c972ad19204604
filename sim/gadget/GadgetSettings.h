#pragma once

#include "sim/instrument/SimSettings.h"

#include <string>

namespace Sim::Gadget {

struct GadgetSettingsResult {
    bool ok = false;
    SimSettings settings;
    std::string error;
};

// The instrument's faults and timing as --simulate takes them, over the
// same realistic timing. Two of them belong to the computer, not to an
// instrument, and are refused with what to do instead: `busy` (another
// program on the computer holds the device) and `instruments=N` (one gadget
// is one instrument on one device controller).
GadgetSettingsResult ParseGadgetSettings(const std::string& faults);

}  // namespace Sim::Gadget
