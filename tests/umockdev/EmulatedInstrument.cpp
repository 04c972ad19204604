#include "EmulatedInstrument.h"

#include "ScriptedFunction.h"

#include "platform/usb/USBHost.h"

namespace UmockdevTest {

namespace {

using Platform::USB::PipeType;

std::vector<uint8_t> Little(uint32_t value, size_t bytes)
{
    std::vector<uint8_t> answer;
    for (size_t i = 0; i < bytes; ++i)
        answer.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return answer;
}

// What the instrument answers while attached this time.
std::shared_ptr<Sim::CScriptedDevice> DescribeNow(const Sim::CSimInstrument& instrument)
{
    const Sim::SimIdentity& who = instrument.Identity();
    Sim::SimDeviceIdentity device;
    device.vendorId = who.vendorId;
    device.productId = who.productId;
    device.manufacturer = who.manufacturer;
    device.product = who.product;
    device.serialNumber = who.serialNumber;
    device.interfaceName = who.product;
    device.pipes = {{PipeType::Interrupt, 0x81, 16}, {PipeType::Bulk, 0x82, 512}, {PipeType::Bulk, 0x02, 512}};
    auto model = std::make_shared<Sim::CScriptedDevice>(device);
    Sim::SimProgramVersion running = instrument.RunningVersion();
    model->SetVendorAnswer(0, Little(who.vendorValue0, 2));
    model->SetVendorAnswer(1, Little(who.hardwareRevision, 2));
    model->SetVendorAnswer(2, Little(instrument.RunningMode(), 2));
    model->SetVendorAnswer(3, Little(who.buildKind, 2));
    model->SetVendorAnswer(4, Little(running.version, 2));
    model->SetVendorAnswer(5, Little(running.build, 2));
    model->SetVendorAnswer(8, Little(who.bufferSize, 4));
    model->SetVendorAnswer(9, Little(0, 2));  // the main interface
    return model;
}

}  // namespace

CEmulatedInstrument::CEmulatedInstrument(CEmulatedBus& bus, uint8_t port, const Sim::SimSettings& settings)
    : bus(bus), port(port), instrument(settings)
{
    instrument.SetLink(this);
    thread = std::thread(&CEmulatedInstrument::Run, this);
}

CEmulatedInstrument::~CEmulatedInstrument()
{
    {
        std::lock_guard<std::mutex> guard(taskLock);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void CEmulatedInstrument::PlugIn()
{
    After(0, [this] { instrument.PlugIn(); });
}

void CEmulatedInstrument::Call(const std::function<void(Sim::CSimInstrument&)>& action)
{
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
    After(0, [&] {
        action(instrument);
        std::lock_guard<std::mutex> guard(doneLock);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock<std::mutex> guard(doneLock);
    doneSignal.wait(guard, [&] { return done; });
}

std::string CEmulatedInstrument::CurrentPath() const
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
    std::shared_ptr<Sim::CScriptedDevice> model = DescribeNow(instrument);
    auto function = std::make_shared<CScriptedFunction>(model, [this](std::vector<uint8_t> frame) {
        After(0, [this, frame = std::move(frame)] { instrument.ReceiveFromHost(frame); });
    });
    CEmulatedBus::Plugged plugged = bus.Plug(port, DescriptorsOf(model->Identity()), function);
    std::lock_guard<std::mutex> guard(deviceLock);
    current = plugged;
}

void CEmulatedInstrument::After(uint32_t milliseconds, std::function<void()> action)
{
    {
        std::lock_guard<std::mutex> guard(taskLock);
        if (stopping)
            return;
        tasks.emplace(std::make_pair(Clock::now() + std::chrono::milliseconds(milliseconds), posted++),
                      std::move(action));
    }
    wake.notify_all();
}

void CEmulatedInstrument::Run()
{
    std::unique_lock<std::mutex> guard(taskLock);
    while (!stopping) {
        if (tasks.empty()) {
            wake.wait(guard);
            continue;
        }
        auto first = tasks.begin();
        if (first->first.first > Clock::now()) {
            wake.wait_until(guard, first->first.first);
            continue;
        }
        std::function<void()> action = std::move(first->second);
        tasks.erase(first);
        guard.unlock();
        action();
        guard.lock();
    }
}

}  // namespace UmockdevTest
