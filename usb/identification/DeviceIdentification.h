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
    Identified = 0,
    IdentificationAccessDenied = 1,      // another program holds the device
    IdentificationNotOpened = 2,         // failed to open, or a class we do not serve
    IdentificationIncomplete = 3,        // some answer was missing
    IdentificationPermissionDenied = 4,  // the user may not open the device (yet)
};

// Opens the device briefly, asks it who it is and fills `info` (unless the
// result is 1, 2 or 4). A class outside the supported-driver table is reported
// to `listener` as code 12. `openError` receives the errno value of a
// refused open. GUI thread.
int QueryDeviceCapabilities(Platform::USB::IUSBHost& host, IFactoryCallback& listener, const std::string& path,
                            const CGuid& interfaceClass, CUSBDeviceInfo& info, int* openError = nullptr);

}  // namespace Dromund::USB
