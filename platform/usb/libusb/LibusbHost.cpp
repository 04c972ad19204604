#include "LibusbHost.h"

#include "ClaimedInterface.h"
#include "InterfacePath.h"
#include "LibusbDeviceFile.h"
#include "LibusbErrors.h"

#include <libusb.h>

#include <cerrno>
#include <cstdio>

namespace Platform::USB {

namespace {

constexpr int kMaxPortDepth = 7;

// Owns a libusb device list for the length of one call.
class CDeviceList {
public:
    explicit CDeviceList(libusb_context* context) : count(libusb_get_device_list(context, &devices)) {}
    ~CDeviceList()
    {
        // The 1 also drops the list's references to the devices, so a device pointer taken from
        // the list must not be used after this unless something else holds a reference.
        if (count >= 0)
            libusb_free_device_list(devices, 1);
    }
    CDeviceList(const CDeviceList&) = delete;
    CDeviceList& operator=(const CDeviceList&) = delete;

    int Error() const { return count < 0 ? ErrnoFromLibusbError(static_cast<int>(count)) : 0; }
    libusb_device* const* begin() const { return devices; }
    // After an error the range is empty, so a loop over it does nothing.
    libusb_device* const* end() const { return devices + (count < 0 ? 0 : count); }

private:
    // Must be declared before `count`: members are initialized in this order, and the other way
    // round the null here would overwrite the list that `count`'s initializer fetched.
    libusb_device** devices = nullptr;
    const ssize_t count;
};

// False for a root hub, which hangs on no port.
bool DevicePath(libusb_device* device, InterfacePath* path)
{
    // The interface number is left for the caller to set. An error from libusb also counts as no
    // path.
    uint8_t ports[kMaxPortDepth];
    int depth = libusb_get_port_numbers(device, ports, kMaxPortDepth);
    if (depth <= 0)
        return false;
    path->bus = libusb_get_bus_number(device);
    path->ports.assign(ports, ports + depth);
    path->address = libusb_get_device_address(device);
    return true;
}

int OnHotplug(libusb_context*, libusb_device*, libusb_hotplug_event, void* host)
{
    static_cast<CLibusbHost*>(host)->NotifyDeviceChange();
    // Zero keeps the callback registered; any other value would make libusb remove it.
    return 0;
}

}  // namespace

int CLibusbHost::Create(const LibusbHostSettings& settings, std::unique_ptr<CLibusbHost>* host)
{
    std::shared_ptr<CLibusbContext> context;
    if (int error = CLibusbContext::Create(&context))
        return error;
    std::unique_ptr<CLibusbHost> created(new CLibusbHost(settings, std::move(context)));
    if (int error = created->RegisterHotplug())
        return error;
    *host = std::move(created);
    return 0;
}

CLibusbHost::CLibusbHost(const LibusbHostSettings& settings, std::shared_ptr<CLibusbContext> context)
    : settings(settings), context(std::move(context))
{
}

CLibusbHost::~CLibusbHost()
{
    if (hotplugRegistered)
        libusb_hotplug_deregister_callback(context->Get(), hotplugHandle);
    // Ends the event thread, so that no callback runs on into what follows.
    context.reset();
}

// Arrivals and departures only: the manager's scan lists what is there.
int CLibusbHost::RegisterHotplug()
{
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
        return ENOTSUP;
    int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
    int error = libusb_hotplug_register_callback(context->Get(), events, LIBUSB_HOTPLUG_NO_FLAGS, settings.vendorId,
                                                 LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, OnHotplug, this,
                                                 &hotplugHandle);
    if (error != 0)
        return ErrnoFromLibusbError(error);
    hotplugRegistered = true;
    return 0;
}

// libusb's device list of a context changes only with udevd's broadcasts;
// starting a context looks at the devices through sysfs, which needs no
// udevd. A device opened through the new context keeps it, and its
// transfers finish on that context's event thread.
int CLibusbHost::LookingContext(std::shared_ptr<CLibusbContext>* looking) const
{
    if (settings.hotplugNotices) {
        *looking = context;
        return 0;
    }
    return CLibusbContext::Create(looking);
}

// Reached from the hotplug callback and from `refusedNodes`; the lock keeps the sink from being
// replaced during the call.
void CLibusbHost::NotifyDeviceChange()
{
    CLockGuard guard(sinkLock);
    if (sink)
        sink->OnDeviceChange();
}

void CLibusbHost::SetDeviceNoticeSink(IDeviceNoticeSink* newSink)
{
    CLockGuard guard(sinkLock);
    sink = newSink;
}

// Only vendor-specific interfaces: an instrument's class-compliant ones
// (audio, MIDI) belong to kernel drivers and are no business of ours.
void CLibusbHost::AppendPaths(libusb_device* device, std::vector<std::string>* paths) const
{
    libusb_device_descriptor descriptor;
    InterfacePath path;
    // The order counts: the vendor ID is read only after the descriptor was filled. A device that
    // cannot be read is skipped and does not fail the whole listing.
    if (libusb_get_device_descriptor(device, &descriptor) != 0 || descriptor.idVendor != settings.vendorId ||
        !DevicePath(device, &path))
        return;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0)
        return;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& interface = config->interface[i];
        // The class is judged by the first alternate setting listed.
        if (interface.num_altsetting < 1 || interface.altsetting[0].bInterfaceClass != LIBUSB_CLASS_VENDOR_SPEC)
            continue;
        // Bus, ports and address stay the same for all interfaces of the device, so one path
        // object serves them all.
        path.interfaceNumber = interface.altsetting[0].bInterfaceNumber;
        paths->push_back(path.ToString());
    }
    libusb_free_config_descriptor(config);
}

int CLibusbHost::ListInterfaces(const std::string& interfaceClass, std::vector<std::string>* paths)
{
    paths->clear();
    if (interfaceClass != settings.interfaceClass)
        return 0;
    std::shared_ptr<CLibusbContext> looking;
    if (int error = LookingContext(&looking))
        return error;
    CDeviceList devices(looking->Get());
    if (int error = devices.Error())
        return error;
    for (libusb_device* device : devices)
        AppendPaths(device, paths);
    return 0;
}

// The access is not needed: a claimed interface is read and written.
int CLibusbHost::Open(const std::string& text, OpenAccess, std::unique_ptr<IDeviceFile>* file)
{
    InterfacePath wanted;
    if (!InterfacePath::Parse(text, &wanted))
        return ENOENT;
    std::shared_ptr<CLibusbContext> looking;
    if (int error = LookingContext(&looking))
        return error;
    CDeviceList devices(looking->Get());
    if (int error = devices.Error())
        return error;
    for (libusb_device* device : devices) {
        InterfacePath path;
        if (!DevicePath(device, &path) || !path.SameDevice(wanted))
            continue;
        std::unique_ptr<CClaimedInterface> claimed;
        if (int error = CClaimedInterface::Open(looking, device, wanted.interfaceNumber, &claimed)) {
            if (IsPermissionDenied(error))
                refusedNodes.Watch(DeviceNode(text));
            return error == ENODEV ? ENOENT : error;
        }
        *file = std::make_unique<CLibusbDeviceFile>(std::move(claimed));
        return 0;
    }
    return ENOENT;
}

// Empty when the text is not a valid path.
std::string CLibusbHost::DeviceNode(const std::string& text) const
{
    InterfacePath path;
    if (!InterfacePath::Parse(text, &path))
        return {};
    // The longest result, "/dev/bus/usb/255/127", takes 20 characters and the terminator.
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", path.bus, path.address);
    return node;
}

}  // namespace Platform::USB
