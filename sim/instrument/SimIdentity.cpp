/*
 * Sets the two USB ids from the constants in SupportedDrivers.h.
 */
#include "SimIdentity.h"

#include "usb/identification/SupportedDrivers.h"

namespace Sim {

SimIdentity::SimIdentity() : vendorId(Dromund::USB::kKorvelVendorId), productId(Dromund::USB::kTessalyProductId) {}

}  // namespace Sim
