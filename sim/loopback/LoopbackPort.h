#pragma once

#include "DirectPort.h"

#include "sim/instrument/SimInstrument.h"
#include "sim/instrument/SimLink.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace Sim {

// A port straight to the simulated instrument, without any USB in between:
// frames travel both ways asynchronously through the wx event loop, the port
// opens when the instrument attaches and closes when it detaches (a reboot
// looks like the instrument going away and coming back), and it answers the
// instrument queries from the instrument's identity.
// GUI thread only; the instrument is driven on that thread too.
class CLoopbackPort : public CDirectPort, public wxEvtHandler, public ISimLink {
public:
    explicit CLoopbackPort(CSimInstrument& instrument);
    ~CLoopbackPort() override;

    int32_t Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    uint32_t GetMaxMessageSize() const override;
    std::string GetPortErrorText(const Kappel::Port::CPortError& error) const override;

    void SendToHost(std::vector<uint8_t> frame) override;
    void Detach() override;
    void Attach() override;
    void After(std::chrono::microseconds delay, std::function<void()> action) override;

    uint32_t FramesSent() const { return framesSent; }
    uint32_t Connects() const { return connects; }

private:
    using Clock = std::chrono::steady_clock;

    void OnTimer(wxTimerEvent& event);
    void ArmTimer();
    Dromund::USB::CUSBDeviceInfo DescribeInstrument() const;

    CSimInstrument& instrument;
    uint32_t framesSent = 0;
    uint32_t connects = 0;

    // Delayed actions of the instrument, in due order (ties in the order
    // they were scheduled).
    std::map<std::pair<Clock::time_point, uint64_t>, std::function<void()>> delayed;
    uint64_t scheduled = 0;
    wxTimer timer;
};

}  // namespace Sim
