#pragma once

#include "usb/identification/Guid.h"

#include <string>

namespace Platform::USB {
class IUSBHost;
}

namespace Dromund::USB {

class CUSBDeviceInfo;
class IFactoryCallback;

enum IdentificationResult : int {
    kIdentified = 0,
    kIdentificationAccessDenied = 1,   // another program holds the device
    kIdentificationNotOpened = 2,      // failed to open, or a class we do not serve
    kIdentificationIncomplete = 3,     // some answer was missing
    kIdentificationPermissionDenied = 4,  // the user may not open the device (yet)
};

// Opens the device briefly, asks it who it is and fills `info` (unless the
// result is 1, 2 or 4). A class outside the supported-driver table is reported
// to `listener` as code 12. `openError` receives the errno value of a
// refused open. GUI thread.
int QueryDeviceCapabilities(Platform::USB::IUSBHost& host, IFactoryCallback& listener, const std::string& path,
                            const CGuid& interfaceClass, CUSBDeviceInfo& info, int* openError = nullptr);

}  // namespace Dromund::USB
