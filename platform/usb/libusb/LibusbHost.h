#pragma once

#include "LibusbContext.h"
#include "NodeAttributeWatch.h"
#include "platform/threads/Mutex.h"
#include "platform/usb/USBHost.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct libusb_device;

namespace Platform::USB {

// What the host looks for: the maker's vendor ID, and the interface class
// under which its devices are listed (the WinUSB generation's).
struct LibusbHostSettings {
    uint16_t vendorId = 0;
    std::string interfaceClass;
    // Whether the system tells libusb of devices plugged in and pulled out
    // (udevd runs). Without those notices libusb's list of the devices stays
    // as it was when its context started, so every look at the devices, a
    // list or an open, goes through a context started for it.
    bool hotplugNotices = true;
};

// The USB host on libusb-1.0. It lists the vendor-specific interfaces of
// the maker's devices under the one interface class, tells the notice sink
// of arrivals and departures from libusb's hotplug events and of permission
// changes of a device node it was refused. Transfers finish on the event
// thread of the context the device was opened through: the host's own, or
// without hotplug notices the one started for that open. There are no
// legacy drivers on Linux: the other classes list nothing. The device
// files it opened go before it.
// Thread-safe; the notice sink is called on the host's event thread.
class CLibusbHost : public IUSBHost {
public:
    // 0 or an errno value (libusb could not start).
    static int Create(const LibusbHostSettings& settings, std::unique_ptr<CLibusbHost>* host);
    ~CLibusbHost() override;
    CLibusbHost(const CLibusbHost&) = delete;
    CLibusbHost& operator=(const CLibusbHost&) = delete;

    // From libusb's hotplug callback, on the event thread.
    void NotifyDeviceChange();

    int ListInterfaces(const std::string& interfaceClass, std::vector<std::string>* paths) override;
    int Open(const std::string& path, OpenAccess access, std::unique_ptr<IDeviceFile>* file) override;
    void SetDeviceNoticeSink(IDeviceNoticeSink* sink) override;
    // "/dev/bus/usb/001/007" for "usb:1-2:7:0".
    std::string DeviceNode(const std::string& path) const override;

private:
    CLibusbHost(const LibusbHostSettings& settings, std::shared_ptr<CLibusbContext> context);
    int RegisterHotplug();
    // The context that lists the devices as they are now.
    int LookingContext(std::shared_ptr<CLibusbContext>* looking) const;
    void AppendPaths(libusb_device* device, std::vector<std::string>* paths) const;

    const LibusbHostSettings settings;
    std::shared_ptr<CLibusbContext> context;
    int hotplugHandle = 0;
    bool hotplugRegistered = false;

    // Held while the sink is called, so that clearing it waits for a call in
    // progress; the sink only posts and never calls back into the host.
    CMutex sinkLock;
    IDeviceNoticeSink* sink GUARDED_BY(sinkLock) = nullptr;

    // The nodes of refused devices: when their permissions change (udev
    // applying a rule installed meanwhile), the sink hears of a device
    // change and the manager asks again. Destroyed first, while the sink's
    // lock still exists.
    CNodeAttributeWatch refusedNodes{[this] { NotifyDeviceChange(); }};
};

}  // namespace Platform::USB
