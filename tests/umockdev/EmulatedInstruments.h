#pragma once

#include "EmulatedBus.h"
#include "EmulatedInstrument.h"

#include "platform/power/NoPowerNotices.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "session/SessionBackend.h"
#include "sim/instrument/SimSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace UmockdevTest {

// A bus of simulated instruments behind emulated USB devices, reached
// through the libusb host: instrument K on root hub port K with serial
// number TSY-0245-000K and its own settings, all plugged in when it is made.
// The emulated bus is made before libusb starts and goes after it; the
// system's sleep is not followed.
class CEmulatedInstruments : public ISessionBackend {
public:
    // Throws when libusb does not start.
    explicit CEmulatedInstruments(const Sim::SimBusSettings& settings);
    ~CEmulatedInstruments() override;

    Platform::USB::IUSBHost& Host() override { return *host; }
    Platform::IPowerNotices& Power() override { return power; }
    // Runs inspect on instrument number's thread (from 1).
    void Inspect(uint32_t number, const std::function<void(const Sim::CSimInstrument&)>& inspect);

private:
    // Each goes before the one above it: libusb's handles are the emulated
    // devices' clients.
    CEmulatedBus bus;
    Platform::CNoPowerNotices power;
    std::unique_ptr<Platform::USB::CLibusbHost> host;
    std::vector<std::unique_ptr<CEmulatedInstrument>> instruments;
};

}  // namespace UmockdevTest
