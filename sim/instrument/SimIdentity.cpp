#include "SimIdentity.h"

#include "usb/SupportedDrivers.h"

namespace Sim {

SimIdentity::SimIdentity() : vendorId(Dromund::USB::kKorvelVendorId) {}

}  // namespace Sim
