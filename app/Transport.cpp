#include "Transport.h"

#include "usb/SupportedDrivers.h"

namespace {

// A person plugs the instrument in a little after the program has started.
constexpr int kPlugInDelayMs = 300;

}  // namespace

CUSBBackend::CUSBBackend(const TransportOptions& options) : bus(std::make_unique<Sim::CSimBus>())
{
    if (!options.simulation)
        return;
    instrument = std::make_unique<Sim::CSimUSBInstrument>(*bus, *options.simulation);
    plugInTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { instrument->PlugIn(); });
    plugInTimer.StartOnce(kPlugInDelayMs);
}

CUSBBackend::~CUSBBackend()
{
    plugInTimer.Stop();
}

Dromund::USB::DeviceFilter InstrumentFilter()
{
    Dromund::USB::DeviceFilter filter;
    filter.productIds = {Dromund::USB::kTessalyProductId};
    filter.interfaceFunction = 0;
    return filter;
}
