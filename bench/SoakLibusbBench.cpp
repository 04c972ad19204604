// One session on the libusb host (factory, port, engine, as the window holds
// them) through 20 whole updates of the embedded OS image on the simulated
// instrument behind an emulated USB device, with an unplug and a replug
// between updates; prints what the process holds after the 10th update and
// how much that grew by the 20th. Its own main starts it under umockdev's
// preload.
#include "Soak.h"

#include "tests/umockdev/EmulatedLibusbBackend.h"

#include <benchmark/benchmark.h>

namespace {

void SoakOnLibusb(benchmark::State& state)
{
    Soak::TestBusShare<UmockdevTest::CEmulatedLibusbBackend> emulatedBus;
    emulatedBus.files = [](UmockdevTest::CEmulatedLibusbBackend& backend) {
        return 2.0 * static_cast<double>(backend.Bus().NodesKept());
    };
    // The nodes it keeps hold memory too (their URB and client records, and
    // umockdev's), which no figure separates from the program's.
    emulatedBus.restOfHeap = "the program's, libusb's and the emulated bus's nodes' together";
    Soak::Run<UmockdevTest::CEmulatedLibusbBackend>(state, 20, 10, emulatedBus);
}

BENCHMARK(SoakOnLibusb)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
