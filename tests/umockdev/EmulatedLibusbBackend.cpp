#include "EmulatedLibusbBackend.h"

#include "usb/identification/SupportedDrivers.h"

#include <cstring>
#include <stdexcept>

namespace UmockdevTest {

namespace {

// The root hub port the instrument is plugged into.
constexpr uint8_t kInstrumentPort = 2;

}  // namespace

CEmulatedLibusbBackend::CEmulatedLibusbBackend()
{
    const Platform::USB::LibusbHostSettings settings{Dromund::USB::kKorvelVendorId,
                                                     Dromund::USB::WinUSBInterfaceClass().ToString()};
    if (const int error = Platform::USB::CLibusbHost::Create(settings, &host))
        throw std::runtime_error(std::string("libusb did not start: ") + std::strerror(error));
}

CEmulatedLibusbBackend::~CEmulatedLibusbBackend() = default;

void CEmulatedLibusbBackend::MakeInstrument(const Sim::SimSettings& settings)
{
    otherProgram.reset();
    instrument.reset();
    instrument = std::make_unique<CEmulatedInstrument>(bus, kInstrumentPort, settings);
}

void CEmulatedLibusbBackend::StartIn(uint32_t mode)
{
    instrument->StartIn(mode);
}

void CEmulatedLibusbBackend::PlugIn()
{
    instrument->PlugIn();
}

void CEmulatedLibusbBackend::Unplug()
{
    instrument->Unplug();
}

// Opened here before the event loop runs, so before the program's own scan
// can reach it.
void CEmulatedLibusbBackend::PlugInHeldByAnotherProgram()
{
    instrument->PlugIn();
    // Plugged in once the instrument's thread has done it.
    instrument->Inspect([](const Sim::CSimInstrument&) {});
    if (const int error = host->Open(instrument->Path(), Platform::USB::OpenAccess::ReadWrite, &otherProgram))
        throw std::runtime_error(std::string("the other program could not open the instrument: ") +
                                 std::strerror(error));
}

void CEmulatedLibusbBackend::Inspect(const std::function<void(const Sim::CSimInstrument&)>& inspect)
{
    instrument->Inspect(inspect);
}

std::string CEmulatedLibusbBackend::Path()
{
    return instrument->Path();
}

}  // namespace UmockdevTest
