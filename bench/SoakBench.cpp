// One session on the simulated USB bus (bus, factory, port, engine, as the
// window holds them) through 100 whole updates of the embedded OS image,
// with an unplug and a replug between updates, against a simulated
// instrument that takes no time; prints what the process holds after the
// 10th update and how much that grew by the 100th.
#include "Soak.h"

#include "tests/support/SimulatedBusBackend.h"

#include <benchmark/benchmark.h>

namespace {

void SoakOnTheSimulatedBus(benchmark::State& state)
{
    Soak::Run<TestSupport::CSimulatedBusBackend>(state, 100, 10);
}

}  // namespace

BENCHMARK(SoakOnTheSimulatedBus)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
