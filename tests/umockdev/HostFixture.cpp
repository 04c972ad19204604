/*
 * Gives the host tests a polling wait, the start of the libusb host, and a device whose bulk OUT
 * frames come back on bulk IN.
 */
#include "HostFixture.h"

#include "usb/identification/SupportedDrivers.h"

#include "tests/unit/usb/SimInstruments.h"

#include <mutex>
#include <thread>

namespace UmockdevTest {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is asked before the clock, so one that already holds succeeds even with a
    // limit of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

void HostTest::StartHost(bool hotplugNotices)
{
    Platform::USB::LibusbHostSettings settings{Dromund::USB::kKorvelVendorId,
                                               Dromund::USB::WinUSBInterfaceClass().ToString(), hotplugNotices};
    ASSERT_EQ(0, Platform::USB::CLibusbHost::Create(settings, &host));
}

CEmulatedBus::Plugged PlugEchoingInstrument(CEmulatedBus& bus, uint8_t port,
                                            std::shared_ptr<Sim::CScriptedDevice> model)
{
    if (!model)
        model = UsbTest::MakeInstrument();
    // The node exists only once plugged; frames arrive on umockdev's thread.
    struct NodeRef {
        std::mutex lock;
        // Weak, so that the frame sink does not keep the node alive; a frame that finds it gone is
        // dropped.
        std::weak_ptr<CUsbfsNode> node;
    };
    auto ref = std::make_shared<NodeRef>();
    auto function = std::make_shared<CModelFunction>(model, [ref](std::vector<uint8_t> frame) {
        std::lock_guard<std::mutex> guard(ref->lock);
        if (auto node = ref->node.lock())
            node->QueueBulkIn(std::move(frame));
    });
    CEmulatedBus::Plugged plugged = bus.Plug(port, DescriptorsOf(model->Identity()), function);
    // The sink takes the same lock; a frame handled before this assignment finds no node and gets
    // no echo.
    std::lock_guard<std::mutex> guard(ref->lock);
    ref->node = plugged.node;
    return plugged;
}

}  // namespace UmockdevTest
