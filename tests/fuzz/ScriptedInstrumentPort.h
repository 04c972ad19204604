#pragma once

#include "protocol/instrument/USBDeviceInfo.h"
#include "sim/loopback/DirectPort.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace FuzzTest {

// The instrument side of the loopback port played by a script instead of the
// simulated instrument: the script connects (with a running program and its
// version), disconnects, delivers any bytes as received frames and raises
// port errors; every frame the engine and its clients send is handed to
// `onSent`. Synchronous: nothing waits for the event loop.
class CScriptedInstrumentPort : public Sim::CDirectPort {
public:
    explicit CScriptedInstrumentPort(uint32_t bufferSize);
    ~CScriptedInstrumentPort() override;

    void Connect(uint16_t runningMode, uint16_t version, uint16_t build);
    void Disconnect();
    void Deliver(const std::vector<uint8_t>& frame);
    // Every write started so far completes.
    void CompleteSends();
    // The protocol registered under `id`, or null for a free slot.
    Kappel::Port::CProtocolBase* Registered(uint32_t id) const;

    int32_t Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    uint32_t GetMaxMessageSize() const override { return identity.GetBufferSize(); }
    std::string GetPortErrorText(const Kappel::Port::CPortError& error) const override;

    std::function<void(const std::vector<uint8_t>& frame)> onSent;

private:
    struct PendingSend {
        Kappel::Port::CProtocolBase* protocol;
        int32_t sequence;
    };

    // What every instrument it plays is; its running program comes with
    // each connect.
    Dromund::USB::CUSBDeviceInfo identity{0};
    std::vector<PendingSend> pendingSends;
};

}  // namespace FuzzTest
