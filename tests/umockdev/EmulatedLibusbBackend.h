#pragma once

#include "EmulatedBus.h"
#include "EmulatedInstrument.h"

#include "platform/power/NoPowerNotices.h"
#include "platform/usb/libusb/LibusbHost.h"

#include "tests/support/InstrumentBackend.h"

#include <memory>

namespace UmockdevTest {

// The simulated instrument behind an emulated USB device, reached through
// the libusb host. The emulated bus is made before libusb starts and goes
// after it; the system's sleep is not followed.
class CEmulatedLibusbBackend : public TestSupport::IInstrumentBackend {
public:
    // Throws when libusb does not start.
    CEmulatedLibusbBackend();
    ~CEmulatedLibusbBackend() override;

    Platform::USB::IUSBHost& Host() override { return *host; }
    Platform::IPowerNotices& Power() override { return power; }

    void MakeInstrument(const Sim::SimSettings& settings) override;
    void StartIn(uint32_t mode) override;
    void PlugIn() override;
    void Unplug() override;
    void PlugInHeldByAnotherProgram() override;
    void Inspect(const std::function<void(const Sim::CSimInstrument&)>& inspect) override;
    std::string Path() override;

    CEmulatedBus& Bus() { return bus; }

private:
    // Each goes before the one above it: libusb's handles are the emulated
    // devices' clients.
    CEmulatedBus bus;
    Platform::CNoPowerNotices power;
    std::unique_ptr<Platform::USB::CLibusbHost> host;
    std::unique_ptr<CEmulatedInstrument> instrument;
    // The other program's handle on the instrument.
    std::unique_ptr<Platform::USB::IDeviceFile> otherProgram;
};

}  // namespace UmockdevTest
