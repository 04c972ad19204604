#pragma once

#include "usb/manager/USBResult.h"

#include "protocol/port/PortError.h"

#include <cstdint>

namespace Dromund::Port {

// The USB port reports a USB result as a protocol-core error: the code moved
// into the port's range 13 to 45, the system error as detail.
Kappel::Port::CPortError ToPortError(const Dromund::USB::USBResult& result);

// The USB result a port error stands for; codes outside the port's range
// read as "Unknown result".
Dromund::USB::USBResult ToUSBResult(const Kappel::Port::CPortError& error);

}  // namespace Dromund::Port
