#pragma once

#include "sim/instrument/SimSettings.h"

#include <string>

namespace TestSupport {

// Every field of one instrument's settings, written as the items that set
// it (flags as 0 or 1, unset values as '-'): two settings are the same when
// their texts are, and a failing comparison shows both.
std::string SimSettingsText(const Sim::SimSettings& settings);

}  // namespace TestSupport
