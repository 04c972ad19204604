/*
 * Joins an instrument to the simulated bus and keeps all work on it on one thread. Public
 * operations enter through Call, while frames from the host and delayed actions are posted, so
 * they run one after the other. The instrument answers through the link methods on that same
 * thread, which is why device, path and the counters need no lock.
 */
#include "SimUSBInstrument.h"

#include "SimInstrumentDevice.h"

#include "usb/identification/SupportedDrivers.h"

#include <cerrno>

namespace Sim {

CSimUSBInstrument::CSimUSBInstrument(CSimBus& bus, const SimSettings& settings, const SimIdentity& identity,
                                     unsigned port)
    : bus(bus), port(port), thread(std::make_shared<CSimInstrumentThread>()), instrument(settings, identity)
{
    thread->Call([this] { instrument.SetLink(this); });
}

CSimUSBInstrument::~CSimUSBInstrument()
{
    // Stopping first means no task can still use the members, so device and path may be read here
    // directly; Call would do nothing by now.
    thread->Stop();
    if (device)
        bus.Detach(path);
    instrument.SetLink(nullptr);
}

void CSimUSBInstrument::StartIn(uint32_t mode)
{
    thread->Call([this, mode] { instrument.StartIn(mode); });
}

void CSimUSBInstrument::PlugIn()
{
    thread->Call([this] { instrument.PlugIn(); });
}

void CSimUSBInstrument::Unplug()
{
    thread->Call([this] { instrument.Unplug(); });
}

void CSimUSBInstrument::Inspect(const std::function<void(const CSimInstrument&)>& inspect)
{
    thread->Call([this, &inspect] { inspect(instrument); });
}

std::string CSimUSBInstrument::Path()
{
    std::string current;
    thread->Call([this, &current] { current = path; });
    return current;
}

void CSimUSBInstrument::SendToHost(std::vector<uint8_t> frame)
{
    if (device)
        device->QueueBulkIn(std::move(frame));
}

void CSimUSBInstrument::Detach()
{
    if (!device)
        return;
    bus.Detach(path);
    device.reset();
    path.clear();
}

void CSimUSBInstrument::Attach()
{
    // Each attachment gets its own number, captured by its sink. A frame written to attachment 1
    // but run after attachment 2 appeared fails the comparison in ReceiveFrame and is dropped.
    const uint32_t current = ++attachment;
    std::weak_ptr<CSimInstrumentThread> owner = thread;
    auto sink = [this, owner, current](std::vector<uint8_t> frame) {
        if (auto running = owner.lock())
            running->Post({}, [this, current, frame = std::move(frame)] { ReceiveFrame(current, frame); });
    };
    device =
        std::make_shared<CSimDevice>(std::make_shared<CSimInstrumentDevice>(instrument, sink), SimDriverFamily::WinUSB);
    if (instrument.Settings().busy)
        device->SetOpenError(EBUSY);
    // A changed reboot count marks a restart. An attach with the count unchanged goes to the
    // configured port, even with movedPort set.
    const bool restarted = instrument.RebootCount() != rebootsSeen;
    rebootsSeen = instrument.RebootCount();
    const unsigned at = restarted && instrument.Settings().movedPort ? CSimBus::kUnusedPort : port;
    path = bus.Attach(Dromund::USB::WinUSBInterfaceClass().ToString(), device, at);
}

void CSimUSBInstrument::After(std::chrono::microseconds delay, std::function<void()> action)
{
    thread->Post(delay, std::move(action));
}

void CSimUSBInstrument::ReceiveFrame(uint32_t sentTo, const std::vector<uint8_t>& frame)
{
    if (sentTo == attachment)
        instrument.ReceiveFromHost(frame);
}

}  // namespace Sim
