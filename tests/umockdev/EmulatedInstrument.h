#pragma once

#include "EmulatedBus.h"

#include "sim/instrument/SimInstrument.h"
#include "sim/instrument/SimLink.h"
#include "sim/usb/SimInstrumentThread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace UmockdevTest {

// The simulated instrument behind an emulated USB device. It runs on one
// thread of its own; each time it attaches it is plugged in as a new device
// (new address) whose descriptors and vendor requests tell its identity and
// running program at that moment, as on the simulated bus; bulk OUT frames
// go to it and its replies come back on bulk IN; detaching sends the
// "remove" uevent. The public operations are thread-safe.
class CEmulatedInstrument : private Sim::ISimLink {
public:
    CEmulatedInstrument(CEmulatedBus& bus, uint8_t port, const Sim::SimSettings& settings = {},
                        const Sim::SimIdentity& identity = {});
    ~CEmulatedInstrument() override;
    CEmulatedInstrument(const CEmulatedInstrument&) = delete;
    CEmulatedInstrument& operator=(const CEmulatedInstrument&) = delete;

    // Before the first PlugIn: the program it runs when it appears.
    void StartIn(uint32_t mode);
    void PlugIn();
    void Unplug();
    // Restarts the instrument into `mode`, as its own request would.
    void Reboot(uint32_t mode);
    // Runs inspect on the instrument's thread, with nothing else running
    // there, and returns when it is done.
    void Inspect(const std::function<void(const Sim::CSimInstrument&)>& inspect);
    // The interface path of the device as attached now; empty while away.
    std::string Path() const;

private:
    void SendToHost(std::vector<uint8_t> frame) override;
    void Detach() override;
    void Attach() override;
    void After(std::chrono::microseconds delay, std::function<void()> action) override;
    void ReceiveFrame(uint32_t sentTo, const std::vector<uint8_t>& frame);

    CEmulatedBus& bus;
    const uint8_t port;
    // Stopped first when this object goes. The emulated devices' frame
    // sinks, which the bus keeps to the end, hold it weakly and post
    // nothing then.
    const std::shared_ptr<Sim::CSimInstrumentThread> thread;
    Sim::CSimInstrument instrument;
    uint32_t attachment = 0;  // instrument thread only

    mutable std::mutex deviceLock;
    std::optional<CEmulatedBus::Plugged> current;
};

}  // namespace UmockdevTest
