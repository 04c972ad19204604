#pragma once

#include "sim/instrument/SimInstrument.h"
#include "sim/instrument/SimSettings.h"
#include "usb/InstrumentPort.h"

#include <memory>
#include <optional>

class wxEvtHandler;

// How the program reaches an instrument.
struct TransportOptions {
    // Set: a simulated instrument with these settings, plugged in a moment
    // after start as if by the user. Unset: the computer's USB.
    std::optional<Sim::SimSettings> simulation;
};

// What the update engine talks through: the one place that decides whether
// that is the simulated instrument or the computer's USB. The window and the
// terminal front end hold it where the USB factory goes and take their port
// from it; once the USB transport is built, only this file changes, to make
// the USB factory and port over the real or the simulated bus.
// GUI thread only.
class CTransport {
public:
    virtual ~CTransport() = default;

    // Owned by the transport and alive as long as it is.
    virtual Dromund::Port::CInstrumentPort* Port() = 0;
    // The simulated instrument behind the port; null when the port leads to
    // real USB. For tests that pull the plug.
    virtual Sim::CSimInstrument* SimulatedInstrument() = 0;
};

// sink receives the transport's events (usb/USBEventTypes.h): device errors
// and the instrument held by another program.
std::unique_ptr<CTransport> CreateTransport(const TransportOptions& options, wxEvtHandler* sink);
