// How much CPU the USB layer takes while nothing happens: the manager over
// the libusb host waiting for an instrument, and with an instrument open (a
// bulk and an interrupt read outstanding). Both should be close to zero: the
// libusb event thread sleeps in poll() until a URB is ready.
// The counter cpu_percent is the process's CPU time over the wall time.

#include "platform/power/NoPowerNotices.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "usb/SupportedDrivers.h"
#include "usb/USBMan.h"

#include "tests/support/WxEventLoop.h"
#include "tests/umockdev/EmulatedInstrument.h"
#include "tests/umockdev/UmockdevPreload.h"
#include "tests/unit/usb/SimInstruments.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

using namespace std::chrono_literals;

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The GUI thread's event loop as the program runs it: blocked until an
// event comes (the test helper's loop wakes every 2 ms to check its
// condition, which would be measured instead of the USB layer).
void RunBlockingEventLoopFor(std::chrono::milliseconds duration)
{
    std::unique_ptr<wxEventLoopBase> loop(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
    wxEventLoopActivator active(loop.get());
    auto deadline = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        loop->DispatchTimeout(static_cast<unsigned long>(left.count()) + 1);
    }
}

// One second of the event loop per iteration.
void MeasureIdle(benchmark::State& state)
{
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        double cpuBefore = ProcessCpuSeconds();
        auto wallBefore = std::chrono::steady_clock::now();
        RunBlockingEventLoopFor(1s);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        cpu += ProcessCpuSeconds() - cpuBefore;
        wall += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
}

struct World {
    World()
    {
        TestSupport::StartWx();
        Platform::USB::LibusbHostSettings settings{Dromund::USB::kKorvelVendorId,
                                                   Dromund::USB::WinUSBInterfaceClass().ToString()};
        if (Platform::USB::CLibusbHost::Create(settings, &host) == 0)
            manager = std::make_unique<Dromund::USB::CUSBMan>(&factory, 20, *host, power);
    }
    ~World() { manager.reset(); }

    UmockdevTest::CEmulatedBus bus;
    Platform::CNoPowerNotices power;
    UsbTest::CFactoryLog factory;
    std::unique_ptr<Platform::USB::CLibusbHost> host;
    std::unique_ptr<Dromund::USB::CUSBMan> manager;
};

void IdleWaitingForAnInstrument(benchmark::State& state)
{
    World world;
    if (!world.manager) {
        state.SkipWithError("libusb did not start");
        return;
    }
    MeasureIdle(state);
}

void IdleWithAnInstrumentOpen(benchmark::State& state)
{
    World world;
    if (!world.manager) {
        state.SkipWithError("libusb did not start");
        return;
    }
    UmockdevTest::CEmulatedInstrument instrument(world.bus, 2);
    instrument.PlugIn();
    if (!TestSupport::RunEventLoopUntil([&] { return world.manager->HasDevice(0); }, 3s)) {
        state.SkipWithError("the instrument was not found");
        return;
    }
    UsbTest::CStreamLog stream;
    world.manager->OpenPort(0, &stream);
    MeasureIdle(state);
    world.manager->ClosePort(0);
}

BENCHMARK(IdleWaitingForAnInstrument)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(IdleWithAnInstrumentOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    UmockdevTest::EnsureUmockdevPreload(argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
