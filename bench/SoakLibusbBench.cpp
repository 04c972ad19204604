// One session on the libusb host (factory, port, engine, as the window holds
// them) through 20 whole updates of the embedded OS image on the simulated
// instrument behind an emulated USB device, with an unplug and a replug
// between updates; prints what the process holds after the 10th update and
// how much that grew by the 20th. Its own main starts it under umockdev's
// preload.
#include "Soak.h"

#include "tests/umockdev/EmulatedLibusbBackend.h"
// After the USB headers: they name ::Platform from inside Dromund, where
// Platform would hide it.
#include "platform/resources/Resource.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

void SoakOnLibusb(benchmark::State& state)
{
    TestSupport::StartWx();
    const auto image = Platform::FindResource("BIN", 101);
    if (!image) {
        state.SkipWithError("no embedded OS image");
        return;
    }
    for (auto _ : state) {
        try {
            Soak::RunSession<UmockdevTest::CEmulatedLibusbBackend>(state, image->data,
                                                                   static_cast<uint32_t>(image->size), 20, 10);
        } catch (const std::runtime_error& failure) {
            state.SkipWithError(failure.what());
        }
    }
}

BENCHMARK(SoakOnLibusb)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
