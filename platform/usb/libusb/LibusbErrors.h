#pragma once

namespace Platform::USB {

// libusb's error codes (LIBUSB_ERROR_*) as the errno values the USB host
// interface speaks. Busy (another program claimed the interface) and access
// (the user may not open the device node) stay apart: the manager treats
// them differently.
int ErrnoFromLibusbError(int libusbError);

// A finished transfer's status (LIBUSB_TRANSFER_*) as an errno value.
int ErrnoFromTransferStatus(int status);

}  // namespace Platform::USB
