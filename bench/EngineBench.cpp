// A whole update of the embedded OS image against the simulated instrument
// over the loopback port, every simulated delay at zero. What remains is the
// program's own work (encoding, framing, CRC, decoding, the state machines,
// the event loop) and the 50 ms pause after the last erase.
#include "UpdateTimeline.h"
#include "engine/UpdateEngine.h"
#include "platform/resources/Resource.h"
#include "sim/instrument/SimInstrument.h"
#include "sim/loopback/LoopbackPort.h"
#include "tests/support/WxEventLoop.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

void BM_WholeUpdateOverLoopback(benchmark::State& state)
{
    TestSupport::StartWx();
    const auto image = Platform::FindResource("BIN", 101);
    if (!image) {
        state.SkipWithError("no embedded image");
        return;
    }
    double sendingSeconds = 0;
    uint32_t chunks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Sim::CSimInstrument instrument;
        Sim::CLoopbackPort port(instrument);
        CTimedEngineObserver observer;
        const UpdateTimeline& progress = observer.timeline;
        CUpdateEngine engine(&observer, &port);
        engine.ValidateImage(image->data, static_cast<uint32_t>(image->size));
        instrument.PlugIn();
        TestSupport::RunEventLoopUntil([&] { return progress.enabled; }, std::chrono::seconds(10));
        const uint32_t chunkSize = port.GetMaxMessageSize() - 22;
        chunks = static_cast<uint32_t>((image->size + chunkSize - 1) / chunkSize);
        state.ResumeTiming();

        engine.StartUpdate(image->data, static_cast<uint32_t>(image->size));
        TestSupport::RunEventLoopUntil([&] { return progress.verified > 0 || !progress.failure.empty(); },
                                       std::chrono::seconds(60));
        if (progress.verified == 0) {
            state.SkipWithError(progress.failure.empty() ? "update did not finish" : progress.failure.c_str());
            return;
        }
        sendingSeconds += std::chrono::duration<double>(progress.transferEnd - progress.sendingStart).count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image->size));
    state.counters["chunk_exchange_us"] =
        benchmark::Counter(sendingSeconds * 1e6 / static_cast<double>(state.iterations() * chunks));
    state.counters["chunks"] = chunks;
}
BENCHMARK(BM_WholeUpdateOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
