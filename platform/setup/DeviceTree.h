#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Platform::Setup {

// A device that is plugged in now, named the way driver packages name it:
// instance ID "USB\VID_3A7E&PID_0038\SERIAL", hardware IDs from the most to
// the least specific, compatible IDs from the device class.
struct CPresentDevice {
    std::wstring instanceId;
    std::vector<std::wstring> hardwareIds;
    std::vector<std::wstring> compatibleIds;
    std::wstring setupClass;
    std::string systemName;  // the backend's own name for it, e.g. sysfs "1-1.4"
};

// What a removal or property change did: an errno value, whether the device
// only takes the change after a reboot, and who holds it: a device that a
// program has open (an update running) is left as it is, since taking it
// from its driver would cut that program off, and takes the change when it
// next connects.
struct CDeviceChange {
    int error = 0;
    bool needsReboot = false;
    // Empty, or who holds the device, e.g. "process 1234 (tessaly-os-update)".
    std::string heldBy;
};

// The system's present devices and what the driver tools may do to them.
// Called on one thread at a time; implementations keep no state between calls
// that the caller depends on.
class IDeviceTree {
public:
    virtual ~IDeviceTree() = default;

    // In a stable order. An errno value on failure.
    virtual int ListPresentDevices(std::vector<CPresentDevice>* devices) = 0;

    virtual bool HasSetupClass(std::wstring_view name) = 0;

    // Takes the device away from its driver, unless a program holds it.
    virtual CDeviceChange RemoveDevice(const CPresentDevice& device) = 0;

    // Makes the device's driver pick up a changed package, unless a program
    // holds it.
    virtual CDeviceChange ChangeProperties(const CPresentDevice& device) = 0;

    // Asks the system to enumerate its devices again; an errno value or
    // another nonzero code on failure.
    virtual int Reenumerate() = 0;
};

}  // namespace Platform::Setup
