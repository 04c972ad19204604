#pragma once

#include "protocol/instrument/USBDeviceInfo.h"
#include "protocol/port/PortUSBBase.h"

namespace Dromund::Port {

// Port error codes up to this one are the protocol core's own (a frame that
// arrived damaged); the transport's start above it.
constexpr uint32_t kLastCoreError = 12;
// The transport's errors the engine tells apart (the USB port's codes 13 to
// 45 hold them): the reads of the bulk and the interrupt pipe fail when the
// instrument leaves the bus, as it does to restart; a write fails then too.
constexpr uint32_t kBulkReadFailed = 19;
constexpr uint32_t kBulkWriteFailed = 20;
constexpr uint32_t kInterruptReadFailed = 21;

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
