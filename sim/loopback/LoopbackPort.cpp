/*
 * Queues traffic in both directions on the wx event loop, so neither side runs inside the other's
 * call. Send queues the frame's delivery and then the OnSent report; SendToHost, Attach and Detach
 * queue the port's own changes in the same way. Longer delays go into an ordered map served by a
 * single one-shot timer, which is armed for the earliest entry and armed again after the due ones
 * have run.
 */
#include "LoopbackPort.h"

#include "protocol/port/ProtocolBase.h"

namespace Sim {

CLoopbackPort::CLoopbackPort(CSimInstrument& instrument) : instrument(instrument), timer(this)
{
    Bind(wxEVT_TIMER, &CLoopbackPort::OnTimer, this);
    instrument.SetLink(this);
}

CLoopbackPort::~CLoopbackPort()
{
    timer.Stop();
    instrument.SetLink(nullptr);
    // Called directly rather than through Detach, because an event still queued when the handler
    // is destroyed is never run.
    Disconnected();
}

int32_t CLoopbackPort::Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out)
{
    if (!CanSend(out))
        return -1;
    const int32_t sequence = NextSequence();
    ++framesSent;
    const uint8_t* bytes = out.GetBuffer();
    // GetPos counts bits, so 96 means 12 bytes. The bytes are copied because delivery happens
    // after Send has returned.
    std::vector<uint8_t> frame(bytes, bytes + out.GetPos() / 8);
    CallAfter([this, frame = std::move(frame)] { instrument.ReceiveFromHost(frame); });
    CallAfter([this, protocol, sequence] {
        // The protocol may have been unregistered since Send queued this.
        if (IsRegistered(protocol))
            protocol->OnSent(sequence);
    });
    return sequence;
}

uint32_t CLoopbackPort::GetMaxMessageSize() const
{
    return instrument.ReportedBufferSize();
}

std::string CLoopbackPort::GetPortErrorText(const Kappel::Port::CPortError& error) const
{
    return "Loopback error " + std::to_string(error.code);
}

void CLoopbackPort::SendToHost(std::vector<uint8_t> frame)
{
    CallAfter([this, frame = std::move(frame)] { Received(frame); });
}

void CLoopbackPort::Detach()
{
    CallAfter([this] { Disconnected(); });
}

void CLoopbackPort::Attach()
{
    CallAfter([this] {
        ++connects;
        Connected(DescribeInstrument());
    });
}

void CLoopbackPort::After(std::chrono::microseconds delay, std::function<void()> action)
{
    if (delay.count() == 0) {
        CallAfter(std::move(action));
        return;
    }
    // The counter keeps keys unique: without it, a second action due at the same instant would be
    // rejected by emplace and lost.
    delayed.emplace(std::make_pair(Clock::now() + delay, scheduled++), std::move(action));
    ArmTimer();
}

void CLoopbackPort::ArmTimer()
{
    if (delayed.empty()) {
        timer.Stop();
        return;
    }
    // The timer counts whole milliseconds: rounded up, it never fires early.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(delayed.begin()->first.first - Clock::now());
    // With 2.3 ms left the timer gets 3; an entry already due gives zero or less, which is raised
    // to 1.
    timer.StartOnce(std::max<int>(1, static_cast<int>(wait.count())));
}

void CLoopbackPort::OnTimer(wxTimerEvent&)
{
    while (!delayed.empty() && delayed.begin()->first.first <= Clock::now()) {
        auto action = std::move(delayed.begin()->second);
        // Taken out before it runs, since the action may call After and change the map.
        delayed.erase(delayed.begin());
        action();
    }
    ArmTimer();
}

Dromund::USB::CUSBDeviceInfo CLoopbackPort::DescribeInstrument() const
{
    const SimIdentity& identity = instrument.Identity();
    const SimProgramVersion running = instrument.RunningVersion();
    Dromund::USB::CUSBDeviceInfo info(0);
    info.SetInterfaceFunction(0);
    info.SetVendorValue0(identity.vendorValue0);
    info.SetHardwareRevision(identity.hardwareRevision);
    info.SetFirmwareKind(static_cast<uint16_t>(instrument.RunningMode()));
    info.SetBuildKind(identity.buildKind);
    info.SetVendorId(identity.vendorId);
    info.SetProductId(identity.productId);
    info.SetVendorValue4(running.version);
    info.SetVendorValue5(running.build);
    info.SetBufferSize(instrument.ReportedBufferSize());
    info.SetInterfaceType(identity.product);
    info.SetManufacturer(identity.manufacturer);
    info.SetDescription(identity.product);
    info.SetSerialNumber(identity.serialNumber);
    return info;
}

}  // namespace Sim
