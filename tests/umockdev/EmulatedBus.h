#pragma once

#include "EmulatedFunction.h"
#include "UsbfsNode.h"

#include "platform/usb/USBHost.h"

#include <umockdev.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace UmockdevTest {

// What an emulated device says about itself in its descriptors.
struct EmulatedDescriptors {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint8_t interfaceClass = 0xFF;  // vendor-specific
    std::vector<Platform::USB::PipeInfo> pipes;
    // The device descriptor as endpoint 0 gives it (18 bytes).
    std::vector<uint8_t> deviceDescriptor;
};

// The device and configuration descriptors as sysfs "descriptors" holds them.
std::vector<uint8_t> SysfsDescriptors(const EmulatedDescriptors& descriptors);

// A umockdev testbed with USB devices on bus 1, each on a root hub port,
// every one under a new device address. Create it before libusb starts.
// Thread-safe.
class CEmulatedBus {
public:
    CEmulatedBus();
    ~CEmulatedBus();
    CEmulatedBus(const CEmulatedBus&) = delete;
    CEmulatedBus& operator=(const CEmulatedBus&) = delete;

    struct Plugged {
        std::string syspath;
        uint8_t port = 0;
        uint8_t address = 0;
        std::string devnode;
        std::shared_ptr<CUsbfsNode> node;
        // The interface path the libusb host lists for interface 0.
        std::string InterfacePath() const;
    };

    // Plugs a device into `port`: sysfs entry, device node and its ioctl
    // handler, then the "add" uevent.
    Plugged Plug(uint8_t port, const EmulatedDescriptors& descriptors, std::shared_ptr<IEmulatedFunction> function);
    // "remove" uevent, then every ioctl of the old node fails with ENODEV.
    void Unplug(const Plugged& device);
    // Gone from sysfs and its node, with no "remove" uevent: what libusb
    // sees of a device pulled out when no udevd runs to broadcast it.
    void UnplugUnannounced(const Plugged& device);
    // The device node refuses to be opened for lack of permission.
    void DenyPermission(const Plugged& device, bool deny);
    // How many devices it ever plugged: it keeps the node of each, which
    // holds two files open (its FIFO and its ioctl socket) to the end.
    size_t NodesKept();

private:
    std::mutex lock;
    UMockdevTestbed* testbed;
    std::string rootDir;
    uint8_t nextAddress = 2;
    std::vector<std::shared_ptr<CUsbfsNode>> nodes;  // kept until the end: clients may still ask
};

}  // namespace UmockdevTest
