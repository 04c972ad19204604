// The whole-update scenarios on the simulated USB bus.
#include "WholeUpdateScenarios.h"

#include "tests/support/SimulatedBusBackend.h"

INSTANTIATE_TYPED_TEST_SUITE_P(SimulatedBus, WholeUpdate, TestSupport::CSimulatedBusBackend);
