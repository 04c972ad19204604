#include "Transport.h"

#include "sim/loopback/LoopbackPort.h"
#include "usb/USBEventTypes.h"

#include <wx/event.h>
#include <wx/timer.h>

namespace {

// A person plugs the instrument in a little after the program has started.
constexpr int kPlugInDelayMs = 300;
// A port that finds its device held by another program tries once more this
// much later before it reports the denial.
constexpr int kBusyRetryMs = 500;

// The simulated instrument behind a loopback port. The instrument's "busy"
// setting stands for another program holding the device: the USB port's
// retry and its access-denied report are played here, and the instrument
// never becomes reachable.
class CSimulatedTransport : public CTransport {
public:
    CSimulatedTransport(const Sim::SimSettings& settings, wxEvtHandler* sink)
        : instrument(settings), port(instrument), sink(sink)
    {
        plugInTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPlugInTimer(); });
        plugInTimer.StartOnce(kPlugInDelayMs);
    }

    Dromund::Port::CInstrumentPort* Port() override { return &port; }
    Sim::CSimInstrument* SimulatedInstrument() override { return &instrument; }

private:
    void OnPlugInTimer()
    {
        if (!instrument.Settings().busy) {
            instrument.PlugIn();
            return;
        }
        if (!retried) {
            retried = true;
            plugInTimer.StartOnce(kBusyRetryMs);
            return;
        }
        wxCommandEvent denied(Dromund::Port::EVT_PORT_ACCESS_DENIED);
        denied.SetString("Access denied");
        wxPostEvent(sink, denied);
    }

    Sim::CSimInstrument instrument;
    Sim::CLoopbackPort port;
    wxEvtHandler* sink;
    wxTimer plugInTimer;
    bool retried = false;
};

// Real USB is not reachable yet: a port that waits for an instrument that
// never comes, so the program keeps asking for one.
class CUnconnectedPort : public Dromund::Port::CInstrumentPort {
public:
    int32_t Send(Kappel::Port::CProtocolBase*, Kappel::CBitStreamO&) override { return -1; }
    int32_t SendSync(Kappel::Port::CProtocolBase*, Kappel::CBitStreamO&) override { return 1; }
    uint32_t GetMaxMessageSize() const override { return 0; }
    std::string GetPortErrorText(const Kappel::Port::CPortError&) const override { return "No instrument"; }
    bool IsOpen() const override { return false; }
    const Dromund::USB::CUSBDeviceInfo* GetDeviceInfo() const override { return nullptr; }
};

class CUnconnectedTransport : public CTransport {
public:
    Dromund::Port::CInstrumentPort* Port() override { return &port; }
    Sim::CSimInstrument* SimulatedInstrument() override { return nullptr; }

private:
    CUnconnectedPort port;
};

}  // namespace

std::unique_ptr<CTransport> CreateTransport(const TransportOptions& options, wxEvtHandler* sink)
{
    if (options.simulation)
        return std::make_unique<CSimulatedTransport>(*options.simulation, sink);
    return std::make_unique<CUnconnectedTransport>();
}
