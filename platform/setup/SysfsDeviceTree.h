#pragma once

#include "DeviceTree.h"

#include <filesystem>

namespace Platform::Setup {

// The USB devices the kernel shows under <root>/bus/usb/devices. Removal and
// property change unbind each interface of the device from its driver and
// bind it again, which makes the driver probe it afresh; Linux never needs a
// reboot for that. Every device is of the setup class "USB".
class CSysfsDeviceTree : public IDeviceTree {
public:
    // An empty `udevadm` means the system has no udev: re-enumeration then
    // has nothing to do, the kernel enumerates on its own.
    CSysfsDeviceTree(std::filesystem::path root, std::filesystem::path udevadm);

    int ListPresentDevices(std::vector<CPresentDevice>* devices) override;
    bool HasSetupClass(std::wstring_view name) override;
    CDeviceChange RemoveDevice(const CPresentDevice& device) override;
    CDeviceChange ChangeProperties(const CPresentDevice& device) override;
    int Reenumerate() override;

private:
    std::filesystem::path DevicesDirectory() const;
    CDeviceChange Rebind(const CPresentDevice& device);

    std::filesystem::path root;
    std::filesystem::path udevadm;
};

}  // namespace Platform::Setup
