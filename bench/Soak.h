#pragma once

// One session kept through many whole updates, as the window keeps one
// factory, port and engine for its whole life: the instrument is updated,
// unplugged and plugged in again, over and over. What the process holds
// (resident memory, open file descriptors, threads) is measured after the
// first updates, once everything that is made once has been made, and again
// after the last; the growth between the two must be flat.

#include "app/Transport.h"
#include "app/UpdateSession.h"
#include "engine/Progress.h"
#include "engine/UpdateEngine.h"
#include "tests/support/WxEventLoop.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace Soak {

struct Footprint {
    double residentKB = 0;
    // Of the C heap, what is allocated and not freed: a leak shows here, while
    // the resident size also moves with how the allocator keeps freed memory.
    double heapInUseKB = 0;
    double openFiles = 0;
    // Of the open files: USB device nodes (an emulated bus keeps one for
    // each device it ever plugged) and sockets.
    double deviceNodes = 0;
    double sockets = 0;
    double threads = 0;
};

inline Footprint Measure()
{
    Footprint footprint;
    footprint.heapInUseKB = static_cast<double>(mallinfo2().uordblks) / 1024;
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

// Counts verified updates and follows the update button.
class CSessionProgress : public IProgress {
public:
    void SetProgress(int) override {}
    void ShowMessage(const wxString& text) override
    {
        if (text == "Update completed successfully.")
            ++verified;
        else if (text.StartsWith("ERROR") || text.StartsWith("Unexpected"))
            failure = text.ToStdString();
    }
    void ShowStatus(const wxString&) override {}
    void ShowImageVersion(const wxString&) override {}
    void EnableUpdate(bool enable) override { enabled = enable; }
    void ShowVersionSummary(const wxString&) override {}

    int verified = 0;
    bool enabled = false;
    std::string failure;
};

inline void Require(bool done, const std::string& what)
{
    if (!done)
        throw std::runtime_error(what);
}

// One session on Backend (a TestSupport::IInstrumentBackend) with an
// instrument that takes no time, plugged in when the session starts.
template <typename Backend>
void RunSession(benchmark::State& state, const uint8_t* image, uint32_t imageSize, int updates, int measuredFrom)
{
    constexpr std::chrono::milliseconds kStepLimit{60000};
    wxEvtHandler owner;
    CSessionProgress progress;
    CUpdateSession<Backend> session(owner, InstrumentFilter({}));
    Backend& instrument = session.GetBackend();
    instrument.MakeInstrument({});
    session.Start({progress, nullptr, {}});
    CUpdateEngine& engine = *session.Engine();
    Require(engine.ValidateImage(image, imageSize), "the image is invalid");
    instrument.PlugIn();
    Footprint first;
    Footprint last;
    for (int update = 1; update <= updates; ++update) {
        const std::string which = " (update " + std::to_string(update) + ")";
        Require(TestSupport::RunEventLoopUntil(
                    [&] { return engine.GetState() == CUpdateEngine::Idle && progress.enabled; }, kStepLimit),
                "the version chain did not end" + which);
        Require(engine.StartUpdate(image, imageSize), "the update did not start" + which);
        Require(TestSupport::RunEventLoopUntil([&] { return progress.verified == update; }, kStepLimit),
                "the update was not verified" + which + ": " + progress.failure);
        instrument.Unplug();
        Require(
            TestSupport::RunEventLoopUntil([&] { return !session.Port()->IsOpen() && !progress.enabled; }, kStepLimit),
            "the unplug was not seen" + which);
        instrument.PlugIn();
        if (update == measuredFrom)
            first = Measure();
        if (update == updates)
            last = Measure();
    }
    state.counters["updates"] = updates;
    state.counters["rss_KB"] = first.residentKB;
    state.counters["rss_growth_KB"] = last.residentKB - first.residentKB;
    state.counters["heap_growth_KB"] = last.heapInUseKB - first.heapInUseKB;
    state.counters["fds"] = first.openFiles;
    state.counters["fd_growth"] = last.openFiles - first.openFiles;
    state.counters["device_node_growth"] = last.deviceNodes - first.deviceNodes;
    state.counters["socket_growth"] = last.sockets - first.sockets;
    state.counters["threads"] = first.threads;
    state.counters["thread_growth"] = last.threads - first.threads;
    std::printf(
        "after update %d: %.0f KB resident (%.0f KB heap in use), %.0f files (%.0f device nodes, %.0f "
        "sockets), %.0f threads\n"
        "after update %d: %+.0f KB (%+.0f KB heap), %+.0f files (%+.0f device nodes, %+.0f sockets), %+.0f "
        "threads\n",
        measuredFrom, first.residentKB, first.heapInUseKB, first.openFiles, first.deviceNodes, first.sockets,
        first.threads, updates, last.residentKB - first.residentKB, last.heapInUseKB - first.heapInUseKB,
        last.openFiles - first.openFiles, last.deviceNodes - first.deviceNodes, last.sockets - first.sockets,
        last.threads - first.threads);
}

}  // namespace Soak
