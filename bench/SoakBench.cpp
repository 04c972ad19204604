// One session on the simulated USB bus (bus, factory, port, engine, as the
// window holds them) through 100 whole updates of the embedded OS image,
// with an unplug and a replug between updates, against a simulated
// instrument that takes no time; prints what the process holds after the
// 10th update and how much that grew by the 100th.
#include "Soak.h"

#include "tests/support/SimulatedBusBackend.h"
// After the USB headers: they name ::Platform from inside Dromund, where
// Platform would hide it.
#include "platform/resources/Resource.h"

#include <benchmark/benchmark.h>

namespace {

void SoakOnTheSimulatedBus(benchmark::State& state)
{
    TestSupport::StartWx();
    const auto image = Platform::FindResource("BIN", 101);
    if (!image) {
        state.SkipWithError("no embedded OS image");
        return;
    }
    for (auto _ : state)
        Soak::RunSession<TestSupport::CSimulatedBusBackend>(state, image->data, static_cast<uint32_t>(image->size), 100,
                                                            10);
}

}  // namespace

BENCHMARK(SoakOnTheSimulatedBus)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
