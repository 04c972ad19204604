#pragma once

#include "protocol/instrument/InstrumentPort.h"
#include "protocol/instrument/USBDeviceInfo.h"

#include <cstdint>
#include <vector>

namespace Sim {

// What a port straight to an instrument played in this process has, with no
// USB in between: it is open while the instrument is connected, a protocol
// registered while it is open hears of it at once, a received frame goes to
// its protocol and a bad one is a port error, and it keeps what it knew of
// the last instrument. GUI thread only.
class CDirectPort : public Dromund::Port::CInstrumentPort {
public:
    void Register(Kappel::Port::CProtocolBase* protocol) override;
    int32_t SendSync(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    bool IsOpen() const override { return open; }
    // Until an instrument first connected the port knows nothing;
    // afterwards it keeps what it knew of the last one.
    const Dromund::USB::CUSBDeviceInfo* GetDeviceInfo() const override;

protected:
    // The instrument is there, as info describes it.
    void Connected(const Dromund::USB::CUSBDeviceInfo& info);
    void Disconnected();
    void Received(const std::vector<uint8_t>& frame);
    // False while closed or when the frame overran its buffer: nothing is
    // sent then.
    bool CanSend(const Kappel::CBitStreamO& out) const;
    int32_t NextSequence() { return nextSequence++; }

private:
    bool open = false;
    bool everConnected = false;
    Dromund::USB::CUSBDeviceInfo deviceInfo{0};
    int32_t nextSequence = 1;
};

}  // namespace Sim
