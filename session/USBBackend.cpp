/*
 * Sets up one of two device sources and hands it out through Host() and Power(): a simulated bus
 * with its instruments, or libusb with logind beside it. The constructor settles the choice once,
 * and the accessors read it back from which pointers are set, so there is no separate mode flag. A
 * failed libusb start leaves a simulated bus without instruments in place, so both accessors still
 * have something to return a reference to.
 */
#include "USBBackend.h"

#include "ProgramInfo.h"
#include "platform/process/ProcessAge.h"
#include "platform/usb/libusb/DeviceManagerProbe.h"
#include "usb/identification/SupportedDrivers.h"

#include <algorithm>
#include <cstring>

CUSBBackend::CUSBBackend(const TransportOptions& options)
{
    if (options.simulation) {
        bus = std::make_unique<Sim::CSimBus>();
        const std::vector<Sim::SimSettings>& settings = options.simulation->instruments;
        // Instrument K on port K of the bus, as a row of instruments on a hub.
        for (size_t index = 0; index < settings.size(); ++index) {
            const auto number = static_cast<uint32_t>(index + 1);
            instruments.push_back(std::make_unique<Sim::CSimUSBInstrument>(*bus, settings[index],
                                                                           Sim::SimIdentity::Numbered(number), number));
        }
        plugInTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PlugInNow(); });
        const long long startedMs = Platform::TimeSinceProcessStart().count();
        // With 120 ms already gone since the process started the timer gets 180; with 450 ms gone
        // it gets 0, not a negative time.
        plugInTimer.StartOnce(static_cast<int>(std::max(0LL, kSimulatedPlugInDelayMs - startedMs)));
        return;
    }
    const Platform::USB::LibusbHostSettings settings{Dromund::USB::kKorvelVendorId,
                                                     Dromund::USB::WinUSBInterfaceClass().ToString(),
                                                     Platform::USB::DeviceManagerIsRunning()};
    if (int error = Platform::USB::CLibusbHost::Create(settings, &libusbHost)) {
        startError = std::string("USB is not available (libusb: ") + std::strerror(error) + ")";
        bus = std::make_unique<Sim::CSimBus>();
        return;
    }
    if (!settings.hotplugNotices) {
        polledHost = std::make_unique<Platform::USB::CPolledUSBHost>(*libusbHost,
                                                                     std::vector<std::string>{settings.interfaceClass});
        hotplugWarning =
            "no device manager (udevd) is running, so this computer tells of no USB device plugged in or pulled "
            "out; the program looks for the " +
            std::string(ProgramInfo::kModelName) + " every second instead.";
    }
}

CUSBBackend::~CUSBBackend()
{
    // The timer's handler uses this object, so it must not fire while the members are being
    // destroyed.
    plugInTimer.Stop();
}

Platform::USB::IUSBHost& CUSBBackend::Host()
{
    // Asked first because libusbHost is set too whenever this one is; the other order would bypass
    // the polling.
    if (polledHost)
        return *polledHost;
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
        logindPower = std::make_unique<Platform::CLogindPowerNotices>(powerWarningSink);
    return *logindPower;
}

Sim::CSimUSBInstrument* CUSBBackend::SimulatedInstrument(size_t number)
{
    // The lower bound is tested before the subtraction because number is unsigned: 0 - 1 would
    // wrap. With two instruments, 2 gives index 1 and 3 gives null.
    return number >= 1 && number <= instruments.size() ? instruments[number - 1].get() : nullptr;
}

void CUSBBackend::PlugInNow()
{
    // Without this, a call before the delay is up would be followed by a second plug-in from the
    // timer.
    plugInTimer.Stop();
    for (const auto& instrument : instruments)
        instrument->PlugIn();
}

Dromund::USB::DeviceFilter InstrumentFilter(const TransportOptions& options)
{
    Dromund::USB::DeviceFilter filter;
    filter.productIds = {Dromund::USB::kTessalyProductId};
    filter.interfaceFunction = 0;
    filter.serialNumber = options.serialNumber;
    return filter;
}
