#pragma once

#include "EmulatedBus.h"

#include "sim/instrument/SimInstrument.h"
#include "sim/instrument/SimLink.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace UmockdevTest {

// The simulated instrument behind an emulated USB device. It runs on one
// thread of its own; each time it attaches it is plugged in as a new device
// (new address) whose descriptors and vendor requests tell its identity and
// running program at that moment; bulk OUT frames go to it and its replies
// come back on bulk IN; detaching sends the "remove" uevent.
// PlugIn, Call and CurrentPath are thread-safe.
class CEmulatedInstrument : private Sim::ISimLink {
public:
    CEmulatedInstrument(CEmulatedBus& bus, uint8_t port, const Sim::SimSettings& settings = {});
    ~CEmulatedInstrument() override;
    CEmulatedInstrument(const CEmulatedInstrument&) = delete;
    CEmulatedInstrument& operator=(const CEmulatedInstrument&) = delete;

    void PlugIn();
    // Runs `action` on the instrument's thread and waits for it.
    void Call(const std::function<void(Sim::CSimInstrument&)>& action);
    // The interface path of the device as attached now; empty while away.
    std::string CurrentPath() const;

private:
    using Clock = std::chrono::steady_clock;

    void SendToHost(std::vector<uint8_t> frame) override;
    void Detach() override;
    void Attach() override;
    void After(uint32_t milliseconds, std::function<void()> action) override;
    void Run();

    CEmulatedBus& bus;
    const uint8_t port;
    Sim::CSimInstrument instrument;

    mutable std::mutex deviceLock;
    std::optional<CEmulatedBus::Plugged> current;

    std::mutex taskLock;
    std::condition_variable wake;
    std::map<std::pair<Clock::time_point, uint64_t>, std::function<void()>> tasks;
    uint64_t posted = 0;
    bool stopping = false;
    std::thread thread;
};

}  // namespace UmockdevTest
