// The main of the benchmarks that reach emulated USB devices: the binary
// starts itself again under umockdev's preload when it runs without it.
#include "tests/umockdev/UmockdevPreload.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    UmockdevTest::EnsureUmockdevPreload(argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
