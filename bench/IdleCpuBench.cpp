// How much CPU the USB layer takes while nothing happens: the manager over
// the libusb host waiting for an instrument, and with an instrument open (a
// bulk and an interrupt read outstanding). Both should be close to zero: the
// libusb event thread sleeps in poll() until a URB is ready.
// The counter cpu_percent is the process's CPU time over the wall time.
//
// Then the whole program, both front ends, while it waits for an instrument
// (libusb on an empty emulated bus) and for a reply (a simulated instrument
// that never answers its first request): cpu_percent of one core and
// wakeups_per_s, from the kernel's accounts of all its threads. The window
// needs a display (run under tests/gui/run-on-virtual-display.sh); without
// one its cases are skipped.

#include "platform/power/NoPowerNotices.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "usb/identification/SupportedDrivers.h"
#include "usb/manager/USBMan.h"

#include "tests/support/RunningProgram.h"
#include "tests/support/WxEventLoop.h"
#include "tests/umockdev/EmulatedInstrument.h"
#include "tests/unit/usb/SimInstruments.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include <dirent.h>
#include <sys/types.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// CPU time (ns) and voluntary context switches, that is wake-ups, of every
// thread of a process.
struct ThreadAccounts {
    double cpuSeconds = 0;
    double wakeups = 0;
};

ThreadAccounts ReadAccounts(pid_t pid)
{
    ThreadAccounts total;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* directory = opendir(tasks.c_str());
    if (!directory)
        return total;
    while (dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + entry->d_name;
        std::ifstream schedstat(task + "/schedstat");
        double onCpuNs = 0;
        if (schedstat >> onCpuNs)
            total.cpuSeconds += onCpuNs / 1e9;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total.wakeups += std::stod(line.substr(line.find(':') + 1));
        }
    }
    closedir(directory);
    return total;
}

// Seconds of settling (start, first scan, the simulated instrument plugged
// in and asked), then one second per iteration.
void MeasureProgram(benchmark::State& state, const std::vector<std::string>& arguments, bool window)
{
    if (window && !std::getenv("DISPLAY")) {
        state.SkipWithError("no display for the window");
        return;
    }
    UmockdevTest::CEmulatedBus bus;
    RunningProgram::Options options;
    options.withDisplay = window;
    RunningProgram program(arguments, options);
    // On a busy machine the window may take seconds to settle.
    std::this_thread::sleep_for(5s);
    if (!program.IsRunning()) {
        state.SkipWithError("the program ended");
        return;
    }
    const ThreadAccounts before = ReadAccounts(program.Pid());
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::this_thread::sleep_for(1s);
        state.SetIterationTime(1.0);
    }
    const ThreadAccounts after = ReadAccounts(program.Pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["cpu_percent"] = 100.0 * (after.cpuSeconds - before.cpuSeconds) / wall;
    state.counters["wakeups_per_s"] = (after.wakeups - before.wakeups) / wall;
}

void TerminalWaitingForAnInstrument(benchmark::State& state)
{
    MeasureProgram(state, {"--cli", "--wait", "600"}, false);
}

void TerminalWaitingForAReply(benchmark::State& state)
{
    MeasureProgram(state, {"--cli", "--simulate=drop=1"}, false);
}

void WindowWaitingForAnInstrument(benchmark::State& state)
{
    MeasureProgram(state, {}, true);
}

void WindowWaitingForAReply(benchmark::State& state)
{
    MeasureProgram(state, {"--simulate=drop=1"}, true);
}

BENCHMARK(IdleWaitingForAnInstrument)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(IdleWithAnInstrumentOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(TerminalWaitingForAnInstrument)
    ->Name("Program/terminal/waiting-for-instrument")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TerminalWaitingForAReply)
    ->Name("Program/terminal/waiting-for-reply")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WindowWaitingForAnInstrument)
    ->Name("Program/window/waiting-for-instrument")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WindowWaitingForAReply)
    ->Name("Program/window/waiting-for-reply")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
