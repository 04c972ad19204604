/*
 * Wires the factory, the port, an optional recorder and the engine together in declaration order.
 * With a recorder the engine reports to it instead of straight to the display, which the recorder
 * is given along with the log.
 */
#include "UpdateSession.h"

namespace {

std::unique_ptr<CSessionRecorder> MakeRecorder(const SessionReports& reports, CTracedPortUSB& port,
                                               Dromund::USB::CFactory& factory)
{
    if (reports.log == nullptr)
        return nullptr;
    return std::make_unique<CSessionRecorder>(reports.shown, *reports.log, port, factory);
}

}  // namespace

CInstrumentChain::CInstrumentChain(Platform::USB::IUSBHost& host, Platform::IPowerNotices& power, wxEvtHandler& owner,
                                   const Dromund::USB::DeviceFilter& filter, const SessionReports& reports)
    : factory(&owner, -1, host, power),
      port(&factory, filter, &owner),
      recorder(MakeRecorder(reports, port, factory)),
      engine(recorder ? static_cast<IProgress*>(recorder.get()) : &reports.shown, &port)
{
    // With nobody to tell, the engine gets no state listener.
    if (!recorder && !reports.onStateChange)
        return;
    // onStateChange is copied because reports is only borrowed for the constructor; capturing this
    // works because the chain cannot be copied and owns the engine.
    engine.SetStateListener([this, onStateChange = reports.onStateChange](int from, int to) {
        if (recorder)
            recorder->StateChanged(from, to);
        if (onStateChange)
            onStateChange(from, to);
    });
}

// The port's reading thread posts to the port: it stops before the chain's
// members, the port among them, begin to go.
CInstrumentChain::~CInstrumentChain()
{
    port.Shutdown();
}
