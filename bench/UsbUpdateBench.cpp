// The whole update of the embedded OS image, once through the USB stack
// (port, stream, factory, manager, simulated bus) and once over the loopback
// port straight to the simulated instrument, both with an instrument that
// takes no time. The ratio of the two rates is the cost of the USB layer.
// Beside the whole update: the transfer phase (erases and data) and the
// sending phase alone ("Sending update..." to "Restarting..."), and the
// process's context switches per update, the hand-offs between threads.

#include "UpdateTimeline.h"
#include "engine/UpdateEngine.h"
#include "session/UpdateSession.h"
#include "sim/loopback/LoopbackPort.h"
// After the USB headers: they name ::Platform from inside Dromund, where
// Platform would hide it.
#include "platform/resources/Resource.h"

#include "tests/support/SimulatedBusBackend.h"
#include "tests/support/WxEventLoop.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLimit{60000};

Platform::ResourceBytes Image()
{
    const auto image = Platform::FindResource("BIN", 101);
    if (!image)
        throw std::runtime_error("no embedded OS image");
    return *image;
}

class CLoopbackWorld {
public:
    CLoopbackWorld() : port(instrument), engine(&observer, &port) { instrument.PlugIn(); }

    CUpdateEngine& Engine() { return engine; }
    const UpdateTimeline& Progress() const { return observer.timeline; }

    CTimedEngineObserver observer;
    Sim::CSimInstrument instrument;
    Sim::CLoopbackPort port;
    CUpdateEngine engine;
};

class CUsbWorld {
public:
    CUsbWorld()
    {
        backend->MakeInstrument({});
        session.Start();
        backend->PlugIn();
    }

    CUpdateEngine& Engine() { return *session.Engine(); }
    const UpdateTimeline& Progress() const { return view.timeline; }

    CTimedSessionView view;
    TestSupport::CSimulatedBusBackend* backend = new TestSupport::CSimulatedBusBackend;
    CUpdateSession session{view, SessionSettings{}, std::unique_ptr<ISessionBackend>(backend)};
};

// Of every thread of the process, voluntary and not.
long ContextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

void Require(bool done, const char* what)
{
    if (!done)
        throw std::runtime_error(what);
}

template <typename World>
void WholeUpdate(benchmark::State& state)
{
    TestSupport::StartWx();
    const Platform::ResourceBytes image = Image();
    double updateSeconds = 0;
    double transferSeconds = 0;
    double sendingSeconds = 0;
    long contextSwitches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        CUpdateEngine& engine = world->Engine();
        Require(engine.ValidateImage(image.data, static_cast<uint32_t>(image.size)), "the image is invalid");
        Require(TestSupport::RunEventLoopUntil(
                    [&] { return engine.GetState() == CUpdateEngine::Idle && world->Progress().enabled; }, kLimit),
                "the version chain did not end");
        state.ResumeTiming();

        const long switchesBefore = ContextSwitches();
        const Clock::time_point started = Clock::now();
        Require(engine.StartUpdate(image.data, static_cast<uint32_t>(image.size)), "the update did not start");
        Require(TestSupport::RunEventLoopUntil([&] { return world->Progress().verified > 0; }, kLimit),
                "the update did not succeed");

        state.PauseTiming();
        contextSwitches += ContextSwitches() - switchesBefore;
        updateSeconds += std::chrono::duration<double>(Clock::now() - started).count();
        const UpdateTimeline& progress = world->Progress();
        transferSeconds += std::chrono::duration<double>(progress.transferEnd - progress.transferStart).count();
        sendingSeconds += std::chrono::duration<double>(progress.transferEnd - progress.sendingStart).count();
        world.reset();
        state.ResumeTiming();
    }
    const double megabytes = static_cast<double>(image.size) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["update_MB/s"] = megabytes / updateSeconds;
    state.counters["transfer_MB/s"] = megabytes / transferSeconds;
    state.counters["sending_MB/s"] = megabytes / sendingSeconds;
    state.counters["context_switches"] = static_cast<double>(contextSwitches) / static_cast<double>(state.iterations());
    state.counters["image_MB"] = static_cast<double>(image.size) / 1e6;
}

}  // namespace

BENCHMARK_TEMPLATE(WholeUpdate, CLoopbackWorld)
    ->Name("WholeUpdate/loopback")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(WholeUpdate, CUsbWorld)
    ->Name("WholeUpdate/usb")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
