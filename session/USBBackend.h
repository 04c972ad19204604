#pragma once

#include "SessionBackend.h"
#include "platform/power/LogindPowerNotices.h"
#include "platform/usb/PolledUSBHost.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "protocol/instrument/DeviceFilter.h"
#include "sim/bus/SimBus.h"
#include "sim/instrument/SimSettings.h"
#include "sim/usb/SimUSBInstrument.h"

#include <wx/timer.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// How the program reaches an instrument.
struct TransportOptions {
    // Set: simulated instruments, each with its own settings, on the
    // simulated USB bus, plugged in a moment after start as if by the user.
    // Unset: the computer's USB.
    std::optional<Sim::SimBusSettings> simulation;
    // Not empty: only the instrument with this serial number.
    std::string serialNumber;
};

// What the USB factory's manager scans: the one place that decides whether
// that is the simulated bus with the simulated instrument or the computer's
// USB through libusb. When libusb cannot start, the manager scans an empty
// bus instead, on which no instrument is ever found, and StartError says
// why. The update session creates it before its factory and destroys it
// after. GUI thread only.
class CUSBBackend : public ISessionBackend {
public:
    // A person plugs the simulated instrument in a little after starting the
    // program, counted from the process's start: the person does not wait
    // for the program to be ready.
    static constexpr int kSimulatedPlugInDelayMs = 300;

    explicit CUSBBackend(const TransportOptions& options);
    ~CUSBBackend();

    CUSBBackend(const CUSBBackend&) = delete;
    CUSBBackend& operator=(const CUSBBackend&) = delete;

    Platform::USB::IUSBHost& Host() override;
    // The system's sleep and wake-up: told by logind on the computer's USB
    // (followed from the first call on), by the simulated bus otherwise.
    Platform::IPowerNotices& Power() override;
    // Where logind's power notices say that they cannot be had. Empty:
    // standard error.
    void SetPowerWarningSink(WarningSink sink) override { powerWarningSink = std::move(sink); }
    // Why the computer's USB cannot be reached; empty when it can, and with
    // the simulated bus.
    std::string StartError() const override { return startError; }
    std::string HotplugWarning() const override { return hotplugWarning; }

    // Simulated instrument number (from 1, as its serial number counts);
    // null on the computer's USB and beyond the last one. For tests that
    // pull the plug.
    Sim::CSimUSBInstrument* SimulatedInstrument(size_t number = 1);
    // Plugs the simulated instruments in now instead of a moment later.
    void PlugInNow();

private:
    // The simulated bus, or the empty stand-in when libusb did not start.
    std::unique_ptr<Sim::CSimBus> bus;
    std::vector<std::unique_ptr<Sim::CSimUSBInstrument>> instruments;
    wxTimer plugInTimer;
    std::unique_ptr<Platform::USB::CLibusbHost> libusbHost;
    // In front of libusb when no device manager runs to tell it of arrivals
    // and departures; declared after it, so it goes first.
    std::unique_ptr<Platform::USB::CPolledUSBHost> polledHost;
    std::string hotplugWarning;
    // libusb tells nothing of the system's sleep, after which an open
    // instrument may keep its path but not its transfers: logind tells.
    std::unique_ptr<Platform::CLogindPowerNotices> logindPower;
    Platform::CLogindPowerNotices::WarningSink powerWarningSink;
    std::string startError;
};

// The instrument the program updates: product ID 56, its main interface,
// and the serial number the options ask for, if any.
Dromund::USB::DeviceFilter InstrumentFilter(const TransportOptions& options);
