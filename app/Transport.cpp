/*
 * Chooses between the simulated USB bus and the computer's own, and hands out the matching host
 * and power notices. The constructor leaves either the libusb host or a bus in place, and the
 * accessors tell the two cases apart by libusbHost alone.
 */
#include "Transport.h"

#include "usb/SupportedDrivers.h"

#include <cstring>

CUSBBackend::CUSBBackend(const TransportOptions& options)
{
    if (options.simulation) {
        bus = std::make_unique<Sim::CSimBus>();
        instrument = std::make_unique<Sim::CSimUSBInstrument>(*bus, *options.simulation);
        plugInTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { instrument->PlugIn(); });
        // The one-shot timer needs a running event loop to fire; PlugInNow does the same without
        // waiting.
        plugInTimer.StartOnce(kSimulatedPlugInDelayMs);
        return;
    }
    const Platform::USB::LibusbHostSettings settings{Dromund::USB::kKorvelVendorId,
                                                     Dromund::USB::WinUSBInterfaceClass().ToString()};
    // A nonzero result is an errno value. The reason is kept as text and an empty bus takes the
    // host's place, so Host and Power still have an object to return.
    if (int error = Platform::USB::CLibusbHost::Create(settings, &libusbHost)) {
        startError = std::string("USB is not available (libusb: ") + std::strerror(error) + ")";
        bus = std::make_unique<Sim::CSimBus>();
    }
}

CUSBBackend::~CUSBBackend()
{
    plugInTimer.Stop();
}

Platform::USB::IUSBHost& CUSBBackend::Host()
{
    if (libusbHost)
        return *libusbHost;
    return *bus;
}

Platform::IPowerNotices& CUSBBackend::Power()
{
    if (!libusbHost)
        return *bus;
    // Started when first asked for: a program that only lists the
    // instruments has no sleep to follow, and no reason to say it cannot.
    if (!logindPower)
        logindPower = std::make_unique<Platform::CLogindPowerNotices>();
    return *logindPower;
}

void CUSBBackend::PlugInNow()
{
    // Stopped first, so that the timer does not plug the instrument in a second time.
    plugInTimer.Stop();
    if (instrument)
        instrument->PlugIn();
}

Dromund::USB::DeviceFilter InstrumentFilter()
{
    Dromund::USB::DeviceFilter filter;
    filter.productIds = {Dromund::USB::kTessalyProductId};
    filter.interfaceFunction = 0;
    return filter;
}
