#include "GadgetSettings.h"

namespace Sim::Gadget {

GadgetSettingsResult ParseGadgetSettings(const std::string& faults)
{
    GadgetSettingsResult result;
    const SimSettingsResult parsed = ParseSimSettings(faults, SimSettings::Realistic());
    if (!parsed.ok) {
        result.error = parsed.error;
        return result;
    }
    if (parsed.settings.busy) {
        result.error =
            "fault 'busy' is the computer's, not the instrument's: have another program on the computer "
            "claim the instrument's interface";
        return result;
    }
    if (parsed.settings.instrumentCount != 1) {
        result.error =
            "fault 'instruments' needs one device controller each: start one tessaly-gadget per device "
            "controller (--udc) with a serial number of its own (--serial)";
        return result;
    }
    result.ok = true;
    result.settings = parsed.settings;
    return result;
}

}  // namespace Sim::Gadget
