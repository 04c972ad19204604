/*
 * Connects a simulated instrument to the emulated bus, acting as the link through which the
 * instrument attaches, detaches, sends frames and schedules work. The public methods hand their
 * work to the instrument's own thread, and frames from the host are posted there too, so the model
 * is not entered from umockdev's thread for them. The current device record is shared between
 * threads and has its own lock.
 */
#include "EmulatedInstrument.h"

#include "ModelFunction.h"

#include "sim/usb/SimInstrumentDevice.h"

namespace UmockdevTest {

CEmulatedInstrument::CEmulatedInstrument(CEmulatedBus& bus, uint8_t port, const Sim::SimSettings& settings,
                                         const Sim::SimIdentity& identity)
    : bus(bus), port(port), thread(std::make_shared<Sim::CSimInstrumentThread>()), instrument(settings, identity)
{
    thread->Call([this] { instrument.SetLink(this); });
}

CEmulatedInstrument::~CEmulatedInstrument()
{
    // The thread stops first, so that no queued work can use the instrument while its link is
    // taken away.
    thread->Stop();
    instrument.SetLink(nullptr);
}

void CEmulatedInstrument::StartIn(uint32_t mode)
{
    thread->Call([this, mode] { instrument.StartIn(mode); });
}

void CEmulatedInstrument::PlugIn()
{
    // Posted rather than called, so Path() may still be empty when this returns.
    thread->Post({}, [this] { instrument.PlugIn(); });
}

void CEmulatedInstrument::Unplug()
{
    thread->Call([this] { instrument.Unplug(); });
}

void CEmulatedInstrument::Reboot(uint32_t mode)
{
    thread->Call([this, mode] { instrument.Reboot(mode); });
}

void CEmulatedInstrument::Inspect(const std::function<void(const Sim::CSimInstrument&)>& inspect)
{
    // The function is captured by reference, which needs Call to have run it before returning.
    thread->Call([this, &inspect] { inspect(instrument); });
}

std::string CEmulatedInstrument::Path() const
{
    std::lock_guard<std::mutex> guard(deviceLock);
    return current ? current->InterfacePath() : std::string();
}

void CEmulatedInstrument::SendToHost(std::vector<uint8_t> frame)
{
    std::lock_guard<std::mutex> guard(deviceLock);
    if (current)
        current->node->QueueBulkIn(std::move(frame));
}

void CEmulatedInstrument::Detach()
{
    std::lock_guard<std::mutex> guard(deviceLock);
    if (!current)
        return;
    bus.Unplug(*current);
    current.reset();
}

// Frames arrive on umockdev's thread and are handed to the instrument's.
void CEmulatedInstrument::Attach()
{
    const uint32_t attachedAs = ++attachment;
    // The bus keeps each node, and may keep this callback with it, after the instrument is gone. A
    // weak pointer lets the callback notice that and leave `this` untouched.
    std::weak_ptr<Sim::CSimInstrumentThread> owner = thread;
    auto model = std::make_shared<Sim::CSimInstrumentDevice>(instrument, nullptr);
    auto function = std::make_shared<CModelFunction>(model, [this, owner, attachedAs](std::vector<uint8_t> frame) {
        if (auto running = owner.lock())
            running->Post({}, [this, attachedAs, frame = std::move(frame)] { ReceiveFrame(attachedAs, frame); });
    });
    // Plugged without deviceLock held; Detach takes deviceLock and then the bus's lock, and the
    // opposite order is never used here.
    CEmulatedBus::Plugged plugged = bus.Plug(port, DescriptorsOf(model->Identity()), function);
    std::lock_guard<std::mutex> guard(deviceLock);
    current = plugged;
}

// A frame written to an earlier attachment is lost, as on a real bus.
void CEmulatedInstrument::ReceiveFrame(uint32_t sentTo, const std::vector<uint8_t>& frame)
{
    // A frame written under attachment 1 but run after a reboot has made it 2 is dropped here.
    if (sentTo == attachment)
        instrument.ReceiveFromHost(frame);
}

void CEmulatedInstrument::After(std::chrono::microseconds delay, std::function<void()> action)
{
    thread->Post(delay, std::move(action));
}

}  // namespace UmockdevTest
