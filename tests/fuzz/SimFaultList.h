#pragma once

#include "sim/instrument/SimSettings.h"

#include <string>

namespace FuzzTest {

// The bus's settings written back as a --simulate fault list: instruments=N,
// then for each instrument K every setting that differs from base as
// NAME=VALUE@K (or NAME@K for a flag). Parsed over the same base it must give
// the same settings again.
std::string SimFaultList(const Sim::SimBusSettings& bus, const Sim::SimSettings& base);

}  // namespace FuzzTest
