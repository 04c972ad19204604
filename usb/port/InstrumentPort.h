#pragma once

#include "protocol/port/PortUSBBase.h"
#include "usb/identification/USBDeviceInfo.h"

namespace Dromund::Port {

// A port to an instrument that can also say whether an instrument stream is
// open and what is known about the instrument behind it. The update engine
// runs against any such port: the USB port, or a loopback to the simulated
// instrument. GUI thread only.
class CInstrumentPort : public Kappel::Port::CPortUSBBase {
public:
    virtual bool IsOpen() const = 0;
    // Not owned by the caller. Null when the port has a stream that is not
    // bound to a device; an empty record when it has no stream at all.
    virtual const Dromund::USB::CUSBDeviceInfo* GetDeviceInfo() const = 0;
};

}  // namespace Dromund::Port
