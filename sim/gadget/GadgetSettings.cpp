/*
 * Turns the fault text into settings for a single gadget: ParseSimBusSettings reads it over the
 * realistic timing and its error is passed on unchanged, then results that one gadget cannot act
 * out are refused.
 */
#include "GadgetSettings.h"

namespace Sim::Gadget {

GadgetSettingsResult ParseGadgetSettings(const std::string& faults)
{
    GadgetSettingsResult result;
    const SimBusSettingsResult parsed = ParseSimBusSettings(faults, SimSettings::Realistic());
    if (!parsed.ok) {
        result.error = parsed.error;
        return result;
    }
    // A successful parse can still describe several instruments. Passing this check leaves exactly
    // one, which is what lets the code below use front() alone.
    if (parsed.bus.instruments.size() != 1) {
        result.error =
            "fault 'instruments' needs one device controller each: start one tessaly-gadget per device "
            "controller (--udc) with a serial number of its own (--serial)";
        return result;
    }
    if (parsed.bus.instruments.front().busy) {
        result.error =
            "fault 'busy' is the computer's, not the instrument's: have another program on the computer "
            "claim the instrument's interface";
        return result;
    }
    if (parsed.bus.instruments.front().movedPort) {
        result.error =
            "fault 'moved-port' is the bus's, not the instrument's: plug the device into another port of the "
            "computer while it restarts";
        return result;
    }
    result.ok = true;
    result.settings = parsed.bus.instruments.front();
    return result;
}

}  // namespace Sim::Gadget
