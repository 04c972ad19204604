// Every connected instrument at once (--cli --all), against one instrument's
// whole update, both with the simulated instrument's realistic timing and
// both the program itself as a child process, on the same machine in the
// same run: on the simulated USB bus (--simulate) and through libusb on
// emulated devices (umockdev, answered from here). Each iteration runs one
// instrument's update and then the batch of N, and times each from the
// start of the program to its exit; the kernel's accounts of the child
// (wait4) give its CPU time and its peak resident memory.

#include "sim/instrument/SimIdentity.h"
#include "sim/instrument/SimSettings.h"

#include "tests/support/RunningProgram.h"
#include "tests/umockdev/EmulatedInstrument.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRunLimitMs = 120000;

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user and system, every thread
    double peakRssMB = 0;
    double harnessAnonMB = 0;  // this process's, as the program started
    // This process's meanwhile: the emulated bus and instruments.
    double harnessCpuSeconds = 0;
};

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double CpuSeconds(const rusage& usage)
{
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

// The anonymous memory this process holds: a child's peak resident memory
// counts the copy it starts as before it becomes the program, so the
// program's own figure is the larger of the two only while this is smaller.
double AnonymousMemoryMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stod(line.substr(8)) / 1024.0;
    }
    return 0;
}

// Runs the program to its end; `plugIn` (after it asks for the instrument)
// connects the emulated ones. `expected` is the last text of a run where
// every instrument was updated.
Run RunProgram(const std::vector<std::string>& arguments, const std::string& expected,
               const std::function<void()>& plugIn = {})
{
    // What earlier runs' emulated instruments left freed goes back to the
    // system first, so that it is not counted as the program's.
    malloc_trim(0);
    const double harnessAnonMB = AnonymousMemoryMB();
    const double ownCpuBefore = OwnCpuSeconds();
    const Clock::time_point started = Clock::now();
    RunningProgram program(arguments);
    if (plugIn) {
        if (!program.WaitForText("Please connect", kRunLimitMs))
            throw std::runtime_error("no request to connect: " + program.Output());
        plugIn();
    }
    const int exitCode = program.WaitForExit(kRunLimitMs);
    Run run;
    run.harnessAnonMB = harnessAnonMB;
    run.harnessCpuSeconds = OwnCpuSeconds() - ownCpuBefore;
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (exitCode != 0 || program.Output().find(expected) == std::string::npos)
        throw std::runtime_error("exit code " + std::to_string(exitCode) + ": " + program.Output());
    const rusage& usage = program.Usage();
    run.cpuSeconds = CpuSeconds(usage);
    run.peakRssMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KB
    return run;
}

std::string AllUpdated(int instruments)
{
    if (instruments == 1)
        return "The instrument runs the OS this program carries: 1 updated, 0 up to date already.";
    return "All " + std::to_string(instruments) +
           " instruments run the OS this program carries: " + std::to_string(instruments) +
           " updated, 0 up to date already.";
}

// `single` runs one instrument's update, `batch` the batch of `instruments`.
void Compare(benchmark::State& state, int instruments, const std::function<Run()>& single,
             const std::function<Run()>& batch)
{
    Run one;
    Run all;
    double harnessMB = 0;
    for (auto _ : state) {
        const Run alone = single();
        const Run together = batch();
        harnessMB = std::max({harnessMB, alone.harnessAnonMB, together.harnessAnonMB});
        one.wallSeconds += alone.wallSeconds;
        one.cpuSeconds += alone.cpuSeconds;
        one.peakRssMB = std::max(one.peakRssMB, alone.peakRssMB);
        all.wallSeconds += together.wallSeconds;
        all.cpuSeconds += together.cpuSeconds;
        all.peakRssMB = std::max(all.peakRssMB, together.peakRssMB);
        all.harnessCpuSeconds += together.harnessCpuSeconds;
        state.SetIterationTime(together.wallSeconds);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["one_s"] = one.wallSeconds / runs;
    state.counters["all_s"] = all.wallSeconds / runs;
    state.counters["ratio"] = all.wallSeconds / one.wallSeconds;
    state.counters["one_cpu_ms"] = one.cpuSeconds / runs * 1000;
    state.counters["cpu_ms_per_instrument"] = all.cpuSeconds / runs / instruments * 1000;
    state.counters["one_peak_rss_MB"] = one.peakRssMB;
    state.counters["peak_rss_MB"] = all.peakRssMB;
    state.counters["harness_anon_MB"] = harnessMB;
    state.counters["harness_cpu_s"] = all.harnessCpuSeconds / runs;
}

void OnTheSimulatedBus(benchmark::State& state)
{
    const int instruments = static_cast<int>(state.range(0));
    Compare(
        state, instruments,
        [] {
            return RunProgram({"--cli", "--simulate"}, "Update completed successfully.");
        },
        [instruments] {
            return RunProgram({"--cli", "--all", "--simulate=instruments=" + std::to_string(instruments)},
                              AllUpdated(instruments));
        });
}

// Emulated instruments with the realistic timing, each with its serial
// number, made and plugged in once the program asks for them (so that this
// process holds none of them as the program starts).
class CEmulatedInstruments {
public:
    CEmulatedInstruments(UmockdevTest::CEmulatedBus& bus, int count) : bus(bus), count(count) {}

    void PlugIn()
    {
        for (int number = 1; number <= count; ++number)
            instruments.push_back(std::make_unique<UmockdevTest::CEmulatedInstrument>(
                bus, static_cast<uint8_t>(number), Sim::SimSettings::Realistic(),
                Sim::SimIdentity::Numbered(static_cast<uint32_t>(number))));
        for (const auto& instrument : instruments)
            instrument->PlugIn();
    }

private:
    UmockdevTest::CEmulatedBus& bus;
    const int count;
    std::vector<std::unique_ptr<UmockdevTest::CEmulatedInstrument>> instruments;
};

Run OverLibusb(const std::vector<std::string>& arguments, int instruments, const std::string& expected)
{
    UmockdevTest::CEmulatedBus bus;
    CEmulatedInstruments plugged(bus, instruments);
    return RunProgram(arguments, expected, [&] { plugged.PlugIn(); });
}

void ThroughLibusbOnEmulatedDevices(benchmark::State& state)
{
    const int instruments = static_cast<int>(state.range(0));
    Compare(
        state, instruments,
        [] {
            return OverLibusb({"--cli", "--wait", "30"}, 1, "Update completed successfully.");
        },
        [instruments] {
            return OverLibusb({"--cli", "--all", "--wait", "30"}, instruments, AllUpdated(instruments));
        });
}

BENCHMARK(OnTheSimulatedBus)
    ->Name("Batch/simulated-bus")
    ->Arg(1)
    ->Arg(8)
    ->Arg(20)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughLibusbOnEmulatedDevices)
    ->Name("Batch/libusb-emulated")
    ->Arg(1)
    ->Arg(8)
    ->Arg(20)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
