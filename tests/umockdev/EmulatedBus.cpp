/*
 * Presents USB devices to libusb through a umockdev testbed: sysfs entries with binary
 * descriptors, a device node that answers ioctls, and uevents. Plugging creates these in the order
 * a listener needs them and returns a record that the caller hands back to unplug the device or
 * change its permissions. One mutex covers the address counter, the node list and the testbed
 * changes made by these methods.
 */
#include "EmulatedBus.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace UmockdevTest {

namespace {

constexpr uint8_t kBus = 1;

void AppendLittleEndian16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

std::string ThreeDigits(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03u", value);
    return text;
}

}  // namespace

std::vector<uint8_t> SysfsDescriptors(const EmulatedDescriptors& descriptors)
{
    std::vector<uint8_t> bytes = descriptors.deviceDescriptor;
    const size_t endpointCount = descriptors.pipes.size();
    // 9 bytes of configuration, 9 of interface and 7 for each endpoint: three pipes give 39. It
    // must match what is appended below, as parsers use it to find the end of the configuration.
    const uint16_t totalLength = static_cast<uint16_t>(9 + 9 + 7 * endpointCount);
    bytes.insert(bytes.end(), {9, 2});
    AppendLittleEndian16(bytes, totalLength);
    bytes.insert(bytes.end(), {1, 1, 0, 0x80, 50});  // one interface, configuration 1, bus powered
    bytes.insert(bytes.end(), {9, 4, 0, 0, static_cast<uint8_t>(endpointCount), descriptors.interfaceClass, 0, 0, 0});
    // The pipe id is written as the endpoint address, so an IN pipe's id must carry the direction
    // bit 0x80, and the PipeType values must equal USB's transfer type codes.
    for (const Platform::USB::PipeInfo& pipe : descriptors.pipes) {
        bytes.insert(bytes.end(), {7, 5, pipe.pipeId, static_cast<uint8_t>(pipe.type)});
        AppendLittleEndian16(bytes, pipe.maximumPacketSize);
        bytes.push_back(pipe.type == Platform::USB::PipeType::Interrupt ? 1 : 0);
    }
    return bytes;
}

std::string CEmulatedBus::Plugged::InterfacePath() const
{
    // Port 3 with address 2 gives "usb:1-3:2:0".
    return "usb:" + std::to_string(kBus) + "-" + std::to_string(port) + ":" + std::to_string(address) + ":0";
}

CEmulatedBus::CEmulatedBus() : testbed(umockdev_testbed_new())
{
    gchar* root = umockdev_testbed_get_root_dir(testbed);
    rootDir = root;
    g_free(root);
}

CEmulatedBus::~CEmulatedBus()
{
    // The nodes were built on the testbed, so the bus gives up its shares in them first. A Plugged
    // copy held elsewhere still keeps its node alive.
    nodes.clear();
    g_object_unref(testbed);
}

CEmulatedBus::Plugged CEmulatedBus::Plug(uint8_t port, const EmulatedDescriptors& descriptors,
                                         std::shared_ptr<IEmulatedFunction> function)
{
    std::lock_guard<std::mutex> guard(lock);
    Plugged device;
    device.port = port;
    // Each plug takes a new address, even on the same port, so a device plugged in again gets a
    // new node path and cannot be mistaken for its earlier self.
    device.address = nextAddress++;
    const std::string name = std::to_string(kBus) + "-" + std::to_string(port);
    device.devnode = "/dev/bus/usb/" + ThreeDigits(kBus) + "/" + ThreeDigits(device.address);
    const std::string& devnode = device.devnode;

    // libusb's hotplug thread reads the descriptors as soon as the "add"
    // uevent arrives, so they and the node exist before it is sent.
    const std::string sysDirectory = rootDir + "/sys/devices/" + name;
    g_mkdir_with_parents(sysDirectory.c_str(), 0755);
    std::vector<uint8_t> bytes = SysfsDescriptors(descriptors);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // well before the uevent.
    std::ofstream(sysDirectory + "/descriptors", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    device.node = std::make_shared<CUsbfsNode>(testbed, devnode, rootDir, std::move(function));
    device.node->Attach();
    nodes.push_back(device.node);

    const std::string busnum = std::to_string(kBus) + "\n";
    const std::string devnum = std::to_string(device.address) + "\n";
    const gchar* attributes[] = {"busnum", busnum.c_str(),        "devnum", devnum.c_str(), "speed",
                                 "480\n",  "bConfigurationValue", "1\n",    nullptr};
    const gchar* properties[] = {"DEVNAME", devnode.c_str(), "DEVTYPE", "usb_device", nullptr};
    // This call also sends the "add" uevent, so everything a listener reads must be in place by
    // now.
    gchar* syspath = umockdev_testbed_add_devicev(testbed, "usb", name.c_str(), nullptr,
                                                  const_cast<gchar**>(attributes), const_cast<gchar**>(properties));
    if (!syspath)
        throw std::runtime_error("umockdev could not add " + name);
    device.syspath = syspath;
    g_free(syspath);
    return device;
}

void CEmulatedBus::Unplug(const Plugged& device)
{
    std::lock_guard<std::mutex> guard(lock);
    // The sysfs entry is removed last, so the event still refers to an existing device.
    umockdev_testbed_uevent(testbed, device.syspath.c_str(), "remove");
    device.node->Unplug();
    umockdev_testbed_remove_device(testbed, device.syspath.c_str());
}

void CEmulatedBus::UnplugUnannounced(const Plugged& device)
{
    std::lock_guard<std::mutex> guard(lock);
    device.node->Unplug();
    umockdev_testbed_remove_device(testbed, device.syspath.c_str());
}

void CEmulatedBus::DenyPermission(const Plugged& device, bool deny)
{
    std::lock_guard<std::mutex> guard(lock);
    // Mode 0 does not stop a process that may override file permissions, such as root;
    // CWithoutFileOverride takes that right away for a thread.
    chmod((rootDir + device.devnode).c_str(), deny ? 0 : 0666);
}

size_t CEmulatedBus::NodesKept()
{
    std::lock_guard<std::mutex> guard(lock);
    return nodes.size();
}

}  // namespace UmockdevTest
