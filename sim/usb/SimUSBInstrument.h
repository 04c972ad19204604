#pragma once

#include "SimInstrumentThread.h"

#include "sim/bus/SimBus.h"
#include "sim/instrument/SimInstrument.h"
#include "sim/instrument/SimLink.h"

#include <functional>
#include <memory>
#include <string>

namespace Sim {

// The simulated instrument plugged into the simulated USB bus as a WinUSB
// device: identification reads its descriptors and vendor requests, bulk
// OUT frames reach it and its replies come back as bulk IN, a reboot makes
// it vanish and come back under a new path, and the `busy` setting makes
// every open fail as if another program held the device.
// The instrument runs on a thread of its own, so it answers while the GUI
// thread waits in the USB manager (closing a slot sends a frame and waits
// for its answer). The public operations may be called from any thread.
class CSimUSBInstrument : private ISimLink {
public:
    // Plugged into port of the bus whenever it appears (moved-port: back
    // from a restart on a port not used before).
    CSimUSBInstrument(CSimBus& bus, const SimSettings& settings = {}, const SimIdentity& identity = {},
                      unsigned port = 1);
    ~CSimUSBInstrument() override;
    CSimUSBInstrument(const CSimUSBInstrument&) = delete;
    CSimUSBInstrument& operator=(const CSimUSBInstrument&) = delete;

    // Before the first PlugIn: the program it runs when it appears.
    void StartIn(uint32_t mode);
    void PlugIn();
    void Unplug();
    // Runs inspect on the instrument's thread, with nothing else running
    // there, and returns when it is done.
    void Inspect(const std::function<void(const CSimInstrument&)>& inspect);
    // Path of the device on the bus; empty while the instrument is away.
    std::string Path();

private:
    void SendToHost(std::vector<uint8_t> frame) override;
    void Detach() override;
    void Attach() override;
    void After(std::chrono::microseconds delay, std::function<void()> action) override;

    // A frame written to an earlier attachment is lost, as on a real bus.
    void ReceiveFrame(uint32_t sentTo, const std::vector<uint8_t>& frame);

    CSimBus& bus;
    const unsigned port;
    // Stopped first when this object goes. The attachments' frame sinks,
    // which the bus may keep longer, hold it weakly and post nothing then.
    const std::shared_ptr<CSimInstrumentThread> thread;
    CSimInstrument instrument;
    // Instrument thread only.
    std::shared_ptr<CSimDevice> device;
    std::string path;
    uint32_t attachment = 0;
    uint32_t rebootsSeen = 0;
};

}  // namespace Sim
