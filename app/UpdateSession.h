#pragma once

#include "SessionLog.h"
#include "SessionRecorder.h"
#include "TracedPort.h"
#include "engine/Progress.h"
#include "engine/UpdateEngine.h"
#include "protocol/instrument/DeviceFilter.h"
#include "usb/port/Factory.h"

#include <memory>
#include <optional>
#include <utility>

// Where what the engine says goes.
struct SessionReports {
    IProgress& shown;
    // Set: a recorder between the engine and `shown` also writes what is
    // shown and what happens into this log, which must outlive the session.
    CSessionLog* log = nullptr;
    // Told every change of the engine's state, after the log.
    CUpdateEngine::StateListener onStateChange;
};

// What reaches the instrument on a USB host and what updates it: the factory
// scanning the host, the port on the instrument the filter names, the
// recorder if any and the engine on that port. Each is built on the one
// before and must be gone before it: they are declared in that order.
// GUI thread only.
class CInstrumentChain {
public:
    CInstrumentChain(Platform::USB::IUSBHost& host, Platform::IPowerNotices& power, wxEvtHandler& owner,
                     const Dromund::USB::DeviceFilter& filter, const SessionReports& reports);
    ~CInstrumentChain();
    CInstrumentChain(const CInstrumentChain&) = delete;
    CInstrumentChain& operator=(const CInstrumentChain&) = delete;

    Dromund::USB::CFactory factory;
    CTracedPortUSB port;
    // Null without a log.
    std::unique_ptr<CSessionRecorder> recorder;
    CUpdateEngine engine;
};

// One update session: the USB backend (anything with Host() and Power():
// the program's, or a test's bus) and, while started, the chain that reaches
// the instrument through it. The backend is made first and goes last; the
// chain can be dropped and built again on the same backend, as the window
// does while the driver installer runs. GUI thread only.
template <typename Backend>
class CUpdateSession {
public:
    // owner hears the factory's and the port's events.
    template <typename... BackendArguments>
    CUpdateSession(wxEvtHandler& owner, Dromund::USB::DeviceFilter filter, BackendArguments&&... arguments)
        : backend(std::forward<BackendArguments>(arguments)...), owner(owner), filter(std::move(filter))
    {
    }

    Backend& GetBackend() { return backend; }
    const Backend& GetBackend() const { return backend; }

    // Builds the chain: the factory scans, the port waits for the instrument.
    // On a started session it lets go of the instrument first, as Stop does.
    void Start(const SessionReports& reports)
    {
        Stop();
        chain.emplace(backend.Host(), backend.Power(), owner, filter, reports);
    }
    // Lets go of the instrument and drops the chain.
    void Stop()
    {
        if (chain && chain->port.IsOpen())
            chain->port.Close();
        chain.reset();
    }

    // Null while stopped.
    Dromund::USB::CFactory* Factory() { return chain ? &chain->factory : nullptr; }
    CTracedPortUSB* Port() { return chain ? &chain->port : nullptr; }
    CUpdateEngine* Engine() { return chain ? &chain->engine : nullptr; }
    // What the engine reports to: the recorder, or null without a log.
    CSessionRecorder* Recorder() { return chain ? chain->recorder.get() : nullptr; }

private:
    Backend backend;
    wxEvtHandler& owner;
    const Dromund::USB::DeviceFilter filter;
    std::optional<CInstrumentChain> chain;
};
