#pragma once

// One session kept through many whole updates, as the window keeps one
// factory, port and engine for its whole life: the instrument is updated,
// unplugged and plugged in again, over and over. What the process holds
// (resident memory, open file descriptors, threads) is measured after the
// first updates, once everything that is made once has been made, and again
// after the last; the growth between the two must be flat.

#include "UpdateTimeline.h"
#include "engine/UpdateEngine.h"
#include "session/UpdateSession.h"
#include "sim/instrument/SimInstrument.h"
#include "tests/support/WxEventLoop.h"
// After the USB headers: they name ::Platform from inside Dromund, where
// Platform would hide it.
#include "platform/resources/Resource.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

namespace Soak {

struct Footprint {
    double residentKB = 0;
    // Of the C heap, what is allocated and not freed: a leak shows here, while
    // the resident size also moves with how the allocator keeps freed memory.
    double heapInUseKB = 0;
    // Of that heap, what the simulated instrument keeps of every frame and
    // display request it saw, for tests to look at: it grows with each update
    // by design, and belongs to the instrument, not to the program.
    double instrumentRecordsKB = 0;
    double openFiles = 0;
    // Of the open files: USB device nodes (an emulated bus keeps one for
    // each device it ever plugged) and sockets.
    double deviceNodes = 0;
    double sockets = 0;
    // Of the open files: those the test's own USB bus keeps on its side of
    // every device it emulated. What remains is the program's.
    double testBusFiles = 0;
    double threads = 0;
};

// What the allocator holds for one block, as the heap figure counts it: its
// usable size and its header. Nothing for a null block.
inline size_t HeldFor(const void* block)
{
    return block ? malloc_usable_size(const_cast<void*>(block)) + sizeof(size_t) : 0;
}

inline double InstrumentRecordsKB(const Sim::CSimInstrument& simulated)
{
    const Sim::SimDisplayLog& display = simulated.Display();
    size_t bytes = HeldFor(simulated.Requests().data()) + HeldFor(simulated.Replies().data()) +
                   HeldFor(display.progress.data()) + HeldFor(display.progressSecond.data()) +
                   HeldFor(display.texts.data());
    for (const std::string& text : display.texts)
        if (text.capacity() > std::string().capacity())  // beyond what fits in the string itself
            bytes += HeldFor(text.data());
    return static_cast<double>(bytes) / 1024;
}

inline double OpenFileCount()
{
    return static_cast<double>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Some files close a moment after the unplug has been seen (libusb's handle
// of the device, the emulated bus's side of it): the count is taken once it
// has held still for a while.
inline void WaitForOpenFilesToSettle()
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kStill{200};
    double count = OpenFileCount();
    Clock::time_point since = Clock::now();
    TestSupport::RunEventLoopUntil(
        [&] {
            const double now = OpenFileCount();
            if (now != count) {
                count = now;
                since = Clock::now();
            }
            return Clock::now() - since >= kStill;
        },
        std::chrono::milliseconds(5000));
}

template <typename Backend>
Footprint Measure(Backend& instrument, double testBusFiles)
{
    Footprint footprint;
    footprint.testBusFiles = testBusFiles;
    // Blocks the allocator mapped on their own (large ones) count as well.
    const struct mallinfo2 heap = mallinfo2();
    footprint.heapInUseKB = static_cast<double>(heap.uordblks + heap.hblkhd) / 1024;
    instrument.Inspect(
        [&](const Sim::CSimInstrument& simulated) { footprint.instrumentRecordsKB = InstrumentRecordsKB(simulated); });
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            footprint.residentKB = std::stod(line.substr(6));
        else if (line.rfind("Threads:", 0) == 0)
            footprint.threads = std::stod(line.substr(8));
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++footprint.openFiles;
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.find("/dev/bus/usb/") != std::string::npos)
            ++footprint.deviceNodes;
        else if (target.rfind("socket:", 0) == 0)
            ++footprint.sockets;
    }
    return footprint;
}

inline void Require(bool done, const std::string& what)
{
    if (!done)
        throw std::runtime_error(what);
}

// What the backend's own USB bus keeps, for the soak to count apart.
template <typename Backend>
struct TestBusShare {
    // The files it holds open.
    std::function<double(Backend&)> files = [](Backend&) { return 0.0; };
    // Whose is the heap's growth beyond the simulated instrument's records.
    const char* restOfHeap = "the rest (the program's, the simulated bus's, the libraries')";
};

// One session on Backend (a TestSupport::IInstrumentBackend) with an
// instrument that takes no time, plugged in when the session starts.
template <typename Backend>
void RunSession(benchmark::State& state, const uint8_t* image, uint32_t imageSize, int updates, int measuredFrom,
                const TestBusShare<Backend>& testBus)
{
    constexpr std::chrono::milliseconds kStepLimit{60000};
    CTimedSessionView view;
    const UpdateTimeline& progress = view.timeline;
    SessionSettings settings;
    settings.image = std::vector<uint8_t>(image, image + imageSize);
    auto* backend = new Backend;
    CUpdateSession session(view, settings, std::unique_ptr<ISessionBackend>(backend));
    Backend& instrument = *backend;
    instrument.MakeInstrument({});
    session.Start();
    CUpdateEngine& engine = *session.Engine();
    instrument.PlugIn();
    Footprint first;
    Footprint last;
    for (int update = 1; update <= updates; ++update) {
        const std::string which = " (update " + std::to_string(update) + ")";
        Require(TestSupport::RunEventLoopUntil(
                    [&] { return engine.GetState() == CUpdateEngine::Idle && progress.enabled; }, kStepLimit),
                "the version chain did not end" + which);
        Require(session.StartUpdate(), "the update did not start" + which);
        Require(TestSupport::RunEventLoopUntil([&] { return progress.verified == update; }, kStepLimit),
                "the update was not verified" + which + ": " + progress.failure);
        instrument.Unplug();
        Require(
            TestSupport::RunEventLoopUntil([&] { return !session.Port()->IsOpen() && !progress.enabled; }, kStepLimit),
            "the unplug was not seen" + which);
        // Measured while nothing is plugged in and nothing is on its way.
        if (update == measuredFrom || update == updates)
            WaitForOpenFilesToSettle();
        if (update == measuredFrom)
            first = Measure(instrument, testBus.files(instrument));
        if (update == updates)
            last = Measure(instrument, testBus.files(instrument));
        instrument.PlugIn();
    }
    state.counters["updates"] = updates;
    state.counters["rss_KB"] = first.residentKB;
    state.counters["rss_growth_KB"] = last.residentKB - first.residentKB;
    state.counters["heap_growth_KB"] = last.heapInUseKB - first.heapInUseKB;
    const double recordsGrowthKB = last.instrumentRecordsKB - first.instrumentRecordsKB;
    state.counters["instrument_records_growth_KB"] = recordsGrowthKB;
    state.counters["other_heap_growth_KB"] = last.heapInUseKB - first.heapInUseKB - recordsGrowthKB;
    state.counters["fds"] = first.openFiles;
    state.counters["fd_growth"] = last.openFiles - first.openFiles;
    const double testBusFileGrowth = last.testBusFiles - first.testBusFiles;
    state.counters["test_bus_fd_growth"] = testBusFileGrowth;
    state.counters["program_fd_growth"] = last.openFiles - first.openFiles - testBusFileGrowth;
    state.counters["device_node_growth"] = last.deviceNodes - first.deviceNodes;
    state.counters["socket_growth"] = last.sockets - first.sockets;
    state.counters["threads"] = first.threads;
    state.counters["thread_growth"] = last.threads - first.threads;
    std::printf(
        "after update %d: %.0f KB resident (%.0f KB heap in use), %.0f files (%.0f device nodes, %.0f "
        "sockets), %.0f threads\n",
        measuredFrom, first.residentKB, first.heapInUseKB, first.openFiles, first.deviceNodes, first.sockets,
        first.threads);
    std::printf("grown by update %d:\n", updates);
    std::printf("  resident memory %+.0f KB\n", last.residentKB - first.residentKB);
    std::printf("  heap in use     %+.0f KB: %+.0f KB the simulated instrument's records, %+.0f KB %s\n",
                last.heapInUseKB - first.heapInUseKB, recordsGrowthKB,
                last.heapInUseKB - first.heapInUseKB - recordsGrowthKB, testBus.restOfHeap);
    std::printf(
        "  open files      %+.0f (%+.0f device nodes, %+.0f sockets), of which %+.0f the test's USB bus "
        "keeps: %+.0f the program's\n",
        last.openFiles - first.openFiles, last.deviceNodes - first.deviceNodes, last.sockets - first.sockets,
        testBusFileGrowth, last.openFiles - first.openFiles - testBusFileGrowth);
    std::printf("  threads         %+.0f\n", last.threads - first.threads);
}

// The soak of the embedded OS image on a new Backend: updates whole updates,
// measured from the measuredFrom-th; a step that does not end is reported as
// the benchmark's error.
template <typename Backend>
void Run(benchmark::State& state, int updates, int measuredFrom, const TestBusShare<Backend>& testBus = {})
{
    TestSupport::StartWx();
    const auto image = ::Platform::FindResource("BIN", 101);
    if (!image) {
        state.SkipWithError("no embedded OS image");
        return;
    }
    for (auto _ : state) {
        try {
            RunSession<Backend>(state, image->data, static_cast<uint32_t>(image->size), updates, measuredFrom, testBus);
        } catch (const std::runtime_error& failure) {
            state.SkipWithError(failure.what());
        }
    }
}

}  // namespace Soak
