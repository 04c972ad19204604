/*
 * Gives a simulated instrument its USB ids and serial number. The number is padded to four digits:
 * 7 ends in 0007, 12345 in 12345.
 */
#include "SimIdentity.h"

#include "usb/identification/SupportedDrivers.h"

#include <cstdio>

namespace Sim {

SimIdentity::SimIdentity() : vendorId(Dromund::USB::kKorvelVendorId), productId(Dromund::USB::kTessalyProductId) {}

SimIdentity SimIdentity::Numbered(uint32_t number)
{
    SimIdentity identity;
    char serial[32];
    std::snprintf(serial, sizeof serial, "TSY-0245-%04u", static_cast<unsigned>(number));
    identity.serialNumber = serial;
    return identity;
}

}  // namespace Sim
