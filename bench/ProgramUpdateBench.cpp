// The program itself, started as the user starts it, updating the embedded
// OS image in the terminal front end:
// - with the simulated instrument's realistic timing, measured against the
//   time the instrument itself needs (the bound, computed from the
//   simulator's settings): the whole update and the sending phase alone;
// - with an instrument that takes no time, the sending phase ("Sending
//   update..." to "Restarting...") in MB/s through the simulated USB bus and
//   through libusb on an emulated device (umockdev, answered from here).
// The times are taken as the program's lines arrive on its output.

#include "engine/ITProtocol.h"
#include "session/USBBackend.h"
#include "sim/instrument/SimIdentity.h"
#include "sim/instrument/SimSettings.h"

#include "tests/support/RunningProgram.h"
#include "tests/umockdev/EmulatedInstrument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRunLimitMs = 60000;
constexpr const char* kSending = "Sending update...";
constexpr const char* kSent = "Restarting...";
constexpr const char* kDone = "Update completed successfully.";
constexpr const char* kNoDelays = "--simulate=erase-ms=0,write-kbps=0,reboot-ms=0";

size_t ImageSize()
{
    std::ifstream file(TESSALY_REFERENCE_IMAGE, std::ios::binary | std::ios::ate);
    if (!file)
        throw std::runtime_error("no reference image");
    return static_cast<size_t>(file.tellg());
}

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// What the instrument needs for the whole update, by its settings: the user
// plugs it in, every sector the image needs is erased, the image is written
// at the flash's rate, and it reboots twice (into update mode and back);
// the engine's pause after the last erase is the instrument's too.
struct Bound {
    double whole = 0;
    double sending = 0;
};

Bound RealisticBound(size_t imageSize)
{
    const Sim::SimSettings settings = Sim::SimSettings::Realistic();
    const Sim::SimIdentity identity;
    const double sectors = static_cast<double>((imageSize + identity.sectorSize - 1) / identity.sectorSize);
    Bound bound;
    bound.sending = static_cast<double>(imageSize) / (settings.writeKbps * 1024.0);
    bound.whole = CUSBBackend::kSimulatedPlugInDelayMs / 1000.0 + sectors * settings.eraseMs / 1000.0 + bound.sending +
                  2 * settings.rebootMs / 1000.0 + CITProtocol::kPauseAfterEraseMs / 1000.0;
    return bound;
}

struct Phases {
    double whole = 0;    // from the start of the program to the verified update
    double sending = 0;  // from "Sending update..." to "Restarting..."
};

// Runs one update; `plugIn` (after the program asks for the instrument)
// plugs an emulated one in.
Phases RunUpdate(const std::vector<std::string>& arguments, const std::function<void()>& plugIn = {})
{
    const Clock::time_point started = Clock::now();
    RunningProgram program(arguments);
    if (plugIn) {
        if (!program.WaitForText("Please connect", kRunLimitMs))
            throw std::runtime_error("no request to connect: " + program.Output());
        plugIn();
    }
    if (!program.WaitForText(kSending, kRunLimitMs))
        throw std::runtime_error("no sending: " + program.Output());
    const Clock::time_point sending = Clock::now();
    if (!program.WaitForText(kSent, kRunLimitMs))
        throw std::runtime_error("not sent: " + program.Output());
    const Clock::time_point sent = Clock::now();
    if (!program.WaitForText(kDone, kRunLimitMs))
        throw std::runtime_error("not verified: " + program.Output());
    const Clock::time_point done = Clock::now();
    if (program.WaitForExit(kRunLimitMs) != 0)
        throw std::runtime_error("exit code: " + program.Output());
    return {Seconds(done - started), Seconds(sent - sending)};
}

void RealisticUpdate(benchmark::State& state)
{
    const size_t imageSize = ImageSize();
    const Bound bound = RealisticBound(imageSize);
    Phases total;
    for (auto _ : state) {
        const Phases run = RunUpdate({"--cli", "--simulate"});
        total.whole += run.whole;
        total.sending += run.sending;
        state.SetIterationTime(run.whole);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["whole_s"] = total.whole / runs;
    state.counters["whole_bound_s"] = bound.whole;
    state.counters["whole_ratio"] = total.whole / runs / bound.whole;
    state.counters["sending_s"] = total.sending / runs;
    state.counters["sending_bound_s"] = bound.sending;
    state.counters["sending_ratio"] = total.sending / runs / bound.sending;
}

void ReportSending(benchmark::State& state, double sendingSeconds)
{
    const double megabytes = static_cast<double>(ImageSize()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["sending_MB/s"] = megabytes / sendingSeconds;
}

void SendingOnTheSimulatedBus(benchmark::State& state)
{
    double sending = 0;
    for (auto _ : state) {
        const Phases run = RunUpdate({"--cli", kNoDelays});
        sending += run.sending;
        state.SetIterationTime(run.sending);
    }
    ReportSending(state, sending);
}

void SendingThroughLibusbOnAnEmulatedDevice(benchmark::State& state)
{
    Sim::SimSettings instant;
    double sending = 0;
    for (auto _ : state) {
        UmockdevTest::CEmulatedBus bus;
        UmockdevTest::CEmulatedInstrument instrument(bus, 2, instant);
        const Phases run = RunUpdate({"--cli", "--wait", "20"}, [&] { instrument.PlugIn(); });
        sending += run.sending;
        state.SetIterationTime(run.sending);
    }
    ReportSending(state, sending);
}

BENCHMARK(RealisticUpdate)
    ->Name("Program/RealisticUpdate")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SendingOnTheSimulatedBus)
    ->Name("Program/Sending/simulated-bus")
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SendingThroughLibusbOnAnEmulatedDevice)
    ->Name("Program/Sending/libusb-emulated")
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
