#pragma once

#include "usb/manager/USBResult.h"

#include <cstddef>
#include <cstdint>

namespace Dromund::USB {

// The listener of one open device slot. Called on the worker threads (pipe
// reader, I/O completion, event listener) as well as on the GUI thread: an
// implementation copies what it needs and hands it on, because the data
// belongs to the manager again as soon as the call returns.
class IStreamCallback {
public:
    virtual ~IStreamCallback() = default;

    // 1-16 bytes of interrupt data, or a failed interrupt read (code 9, no data).
    virtual void OnInterruptData(USBResult result, const uint8_t* data, size_t length) = 0;
    // A bulk read completed with `length` > 0 bytes.
    virtual void OnReadData(USBResult result, const uint8_t* data, size_t length) = 0;
    // An asynchronous write completed (also a legacy synchronous write, with
    // user value 0).
    virtual void OnWriteDone(USBResult result, size_t bytesWritten, uint64_t userValue, int32_t sequence) = 0;
    // An error on the slot that is not tied to a transfer.
    virtual void OnStreamError(USBResult result) = 0;
    // The device of the open slot is gone; called before the slot is closed.
    virtual void OnClosed() = 0;
};

}  // namespace Dromund::USB
