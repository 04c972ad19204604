#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace Sim {

// What connects the simulated instrument to the host: the loopback port in
// engine tests, a device on the simulated USB bus, or an emulated USB device.
// The instrument calls it on the thread it is driven on, and the link calls
// the instrument back on that same thread.
class ISimLink {
public:
    // One bulk IN transfer: a whole frame for the host.
    virtual void SendToHost(std::vector<uint8_t> frame) = 0;
    // The instrument vanishes from the bus (reboot or unplug) ...
    virtual void Detach() = 0;
    // ... and appears again, as a new device, running its current program.
    virtual void Attach() = 0;
    // Runs action after that long (0: as soon as the caller returns), in
    // the order scheduled for equal times.
    virtual void After(std::chrono::microseconds delay, std::function<void()> action) = 0;
    virtual ~ISimLink() = default;
};

}  // namespace Sim
