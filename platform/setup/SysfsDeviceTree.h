#pragma once

#include "DeviceTree.h"

#include <filesystem>

namespace Platform::Setup {

// The USB devices the kernel shows under <root>/bus/usb/devices. Removal and
// property change unbind each interface of the device from its driver and
// bind it again, which makes the driver probe it afresh; Linux never needs a
// reboot for that. A device a program holds is left alone: a process with its
// node (deviceNodes/bus/usb/BBB/DDD) open, as libusb keeps it for as long as
// it uses the device, or an interface bound to usbfs, which is a program's
// claim (and shows even where that program's process cannot be seen). Every
// device is of the setup class "USB".
class CSysfsDeviceTree : public IDeviceTree {
public:
    // An empty `udevadm` means the system has no udev: re-enumeration then
    // has nothing to do, the kernel enumerates on its own. `processes` is
    // where /proc is, `deviceNodes` where /dev is, as the open files of the
    // processes name it.
    CSysfsDeviceTree(std::filesystem::path root, std::filesystem::path udevadm, std::filesystem::path processes,
                     std::filesystem::path deviceNodes);

    int ListPresentDevices(std::vector<CPresentDevice>* devices) override;
    bool HasSetupClass(std::wstring_view name) override;
    CDeviceChange RemoveDevice(const CPresentDevice& device) override;
    CDeviceChange ChangeProperties(const CPresentDevice& device) override;
    int Reenumerate() override;

private:
    std::filesystem::path DevicesDirectory() const;
    CDeviceChange Rebind(const CPresentDevice& device);
    std::string HolderOf(const CPresentDevice& device, const std::vector<std::string>& interfaces) const;
    std::string ProcessWithOpen(const std::filesystem::path& node) const;

    std::filesystem::path root;
    std::filesystem::path udevadm;
    std::filesystem::path processes;
    std::filesystem::path deviceNodes;
};

}  // namespace Platform::Setup
