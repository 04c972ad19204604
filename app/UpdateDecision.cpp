/*
 * Decides whether to install by comparing the instrument's version and build with the image's,
 * after letting an unknown instrument through.
 */
#include "UpdateDecision.h"

#include <tuple>

namespace {

constexpr uint32_t kUnknown = 0xFFFF;

}  // namespace

UpdateDecision DecideUpdate(const OsVersion& instrument, const OsVersion& image, bool reinstall, bool allowOlder)
{
    if (instrument.version == kUnknown || instrument.build == kUnknown)
        return UpdateDecision::Install;
    // Version counts before build: version 2 build 1 is newer than version 1 build 9.
    const auto running = std::tie(instrument.version, instrument.build);
    const auto carried = std::tie(image.version, image.build);
    if (carried == running && !reinstall)
        return UpdateDecision::AlreadyUpToDate;
    if (carried < running && !allowOlder)
        return UpdateDecision::ImageIsOlder;
    return UpdateDecision::Install;
}
