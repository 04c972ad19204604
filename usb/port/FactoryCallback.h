#pragma once

#include "usb/manager/USBResult.h"

#include <cstdint>
#include <string>

namespace Dromund::USB {

// The manager's one listener for device arrivals, removals and errors.
// Called on the GUI thread, and OnError also from the event listener thread:
// implementations copy what they need and post it on.
class IFactoryCallback {
public:
    virtual ~IFactoryCallback() = default;

    // A new device was identified completely.
    virtual void OnDeviceAdded(uint8_t slot) = 0;
    // A known device is gone (or the system suspends).
    virtual void OnDeviceRemoved(uint8_t slot) = 0;
    // The device failed to open because another program holds it (code 2).
    virtual void OnDeviceError(uint8_t slot, USBResult result) = 0;
    // A new device answered identification only in part, outside the seconds
    // after a resume (when it is asked again): it keeps its slot with what it
    // told and is never announced. By default nothing is told.
    virtual void OnDeviceNotIdentified(uint8_t slot) { (void)slot; }
    // An error not tied to a slot: enumeration, unknown interface class,
    // listener thread.
    virtual void OnError(USBResult result) = 0;
    // The user may not open the device interface at path (its device node
    // `node`, empty when the host has none): the permission did not come
    // while the manager asked again after the arrival. Told once per device
    // until it is let in or comes back; by default an error like the others.
    virtual void OnPermissionDenied(const std::string& path, const std::string& node, USBResult result)
    {
        (void)path;
        (void)node;
        OnError(result);
    }
};

}  // namespace Dromund::USB
