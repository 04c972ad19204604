/*
 * Starts the libusb host over the still empty emulated bus, then makes and plugs in one simulated
 * instrument for each settings entry.
 */
#include "EmulatedInstruments.h"

#include "usb/identification/SupportedDrivers.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace UmockdevTest {

CEmulatedInstruments::CEmulatedInstruments(const Sim::SimBusSettings& settings)
{
    const Platform::USB::LibusbHostSettings hostSettings{Dromund::USB::kKorvelVendorId,
                                                         Dromund::USB::WinUSBInterfaceClass().ToString()};
    if (const int error = Platform::USB::CLibusbHost::Create(hostSettings, &host))
        throw std::runtime_error(std::string("libusb did not start: ") + std::strerror(error));
    for (size_t index = 0; index < settings.instruments.size(); ++index) {
        // Ports, serial numbers and Inspect count from 1, the vector from 0: settings entry 0
        // becomes instrument 1 on port 1.
        const auto number = static_cast<uint32_t>(index + 1);
        instruments.push_back(std::make_unique<CEmulatedInstrument>(
            bus, static_cast<uint8_t>(number), settings.instruments[index], Sim::SimIdentity::Numbered(number)));
        instruments.back()->PlugIn();
    }
}

CEmulatedInstruments::~CEmulatedInstruments() = default;

void CEmulatedInstruments::Inspect(uint32_t number, const std::function<void(const Sim::CSimInstrument&)>& inspect)
{
    // Number 0 wraps round to 4294967295, so at() throws for it as it does for a number past the
    // last.
    instruments.at(number - 1)->Inspect(inspect);
}

}  // namespace UmockdevTest
