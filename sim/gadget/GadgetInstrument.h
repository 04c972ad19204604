#pragma once

#include "ConfigfsGadget.h"
#include "FunctionFsEndpoints.h"

#include "sim/instrument/SimInstrument.h"
#include "sim/instrument/SimLink.h"
#include "sim/usb/SimInstrumentDevice.h"
#include "sim/usb/SimInstrumentThread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Sim::Gadget {

// The simulated instrument as a real USB device: its firmware side runs on
// a thread of its own, as on the simulated bus; each time it attaches, the
// gadget is bound to the device controller and endpoint 0 answers the
// identification requests with the identity and running program of that
// moment (the same answers the simulated bus gives); each time it detaches
// (a reboot, an unplug, the unplug fault) the gadget is unbound, once what
// it has sent is written. Bulk OUT transfers reach it as frames; its
// replies go out on bulk IN.
// The public operations may be called from any thread; the notice is
// called on the instrument's thread.
class CGadgetInstrument : private ISimLink {
public:
    // Told each time the instrument attaches (true) or detaches.
    using Notice = std::function<void(bool attached, const CSimInstrument& instrument)>;

    CGadgetInstrument(const SimSettings& settings, const SimIdentity& identity, const std::string& name,
                      const std::string& udc, Notice notice);
    ~CGadgetInstrument() override;
    CGadgetInstrument(const CGadgetInstrument&) = delete;
    CGadgetInstrument& operator=(const CGadgetInstrument&) = delete;

    // Makes the gadget and its function; throws std::runtime_error naming
    // what failed.
    void Create();
    const std::string& Controller() const { return gadget.Controller(); }
    void PlugIn();
    void Unplug();

private:
    void SendToHost(std::vector<uint8_t> frame) override;
    void Detach() override;
    void Attach() override;
    void After(std::chrono::microseconds delay, std::function<void()> action) override;

    int Control(const Platform::USB::SetupPacket& setup, std::vector<uint8_t>* answer);
    void ReceiveFrame(std::vector<uint8_t> frame);

    const Notice notice;
    // Stopped first when this object goes.
    const std::shared_ptr<CSimInstrumentThread> thread;
    CSimInstrument instrument;
    CConfigfsGadget gadget;
    CFunctionFsEndpoints endpoints;
    bool attached = false;  // instrument thread only

    // What endpoint 0 answers while attached: made on the instrument's
    // thread, read on endpoint 0's.
    std::mutex answersLock;
    std::shared_ptr<CSimInstrumentDevice> answers;
};

}  // namespace Sim::Gadget
