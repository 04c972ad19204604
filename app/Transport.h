#pragma once

#include "sim/bus/SimBus.h"
#include "sim/instrument/SimSettings.h"
#include "sim/usb/SimUSBInstrument.h"
#include "usb/DeviceFilter.h"

#include <wx/timer.h>

#include <memory>
#include <optional>

// How the program reaches an instrument.
struct TransportOptions {
    // Set: a simulated instrument with these settings on the simulated USB
    // bus, plugged in a moment after start as if by the user. Unset: the
    // computer's USB.
    std::optional<Sim::SimSettings> simulation;
};

// What the USB factory's manager scans: the one place that decides whether
// that is the simulated bus with the simulated instrument or the computer's
// USB. The window and the terminal front end create it before their factory
// and destroy it after. The computer's USB has no backend yet: it is an empty
// bus, on which no instrument is ever found. GUI thread only.
class CUSBBackend {
public:
    explicit CUSBBackend(const TransportOptions& options);
    ~CUSBBackend();

    CUSBBackend(const CUSBBackend&) = delete;
    CUSBBackend& operator=(const CUSBBackend&) = delete;

    Platform::USB::IUSBHost& Host() { return *bus; }
    Platform::IPowerNotices& Power() { return *bus; }
    // The simulated instrument; null on the computer's USB. For tests that
    // pull the plug.
    Sim::CSimUSBInstrument* SimulatedInstrument() { return instrument.get(); }

private:
    std::unique_ptr<Sim::CSimBus> bus;
    std::unique_ptr<Sim::CSimUSBInstrument> instrument;
    wxTimer plugInTimer;
};

// The instrument the program updates: product ID 56, its main interface.
Dromund::USB::DeviceFilter InstrumentFilter();
