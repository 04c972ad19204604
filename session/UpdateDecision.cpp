#include "UpdateDecision.h"

#include <tuple>

UpdateDecision DecideUpdate(const OsVersion& instrument, const OsVersion& image, bool reinstall, bool allowOlder)
{
    if (instrument.version == kUnknownVersion)
        return UpdateDecision::Install;
    // Without its build, the instrument's version still tells an older
    // image; the same version cannot be called up to date.
    if (instrument.build == kUnknownVersion)
        return image.version < instrument.version && !allowOlder ? UpdateDecision::ImageIsOlder
                                                                 : UpdateDecision::Install;
    const auto running = std::tie(instrument.version, instrument.build);
    const auto carried = std::tie(image.version, image.build);
    if (carried == running && !reinstall)
        return UpdateDecision::AlreadyUpToDate;
    if (carried < running && !allowOlder)
        return UpdateDecision::ImageIsOlder;
    return UpdateDecision::Install;
}
