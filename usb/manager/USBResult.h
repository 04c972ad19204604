#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Dromund::USB {

// Result codes of the USB layer; 0 is success. The port adds 12 to turn
// them into its own error codes.
enum USBResultCode : int32_t {
    ResultSuccess = 0,
    ResultOpenFailed = 1,
    ResultDeviceBusy = 2,
    ResultReadCancelled = 3,
    ResultWriteCancelled = 4,
    ResultReadAlreadyPending = 5,
    ResultInterruptCancelled = 6,
    ResultReadFailed = 7,
    ResultWriteFailed = 8,
    ResultInterruptFailed = 9,
    ResultInternalError = 10,
    ResultUnknownCompletion = 11,
    ResultUndefinedProductType = 12,
    ResultDeviceNotSupported = 13,
    ResultPostFailed = 14,
    ResultWaitFailed = 15,
    ResultEnumerationFailed = 16,
    ResultRegisterEventFailed = 17,
    ResultUnregisterEventFailed = 18,
    ResultCompletionQueueFailed = 19,
    ResultUnknownError = 33,
    ResultUnset = 34,  // nothing has set the result yet
};

// The outcome of a USB operation: a code and the errno value behind it.
struct USBResult {
    int32_t code = ResultUnset;
    int32_t systemError = 0;

    bool operator==(const USBResult& other) const { return code == other.code && systemError == other.systemError; }
    bool operator!=(const USBResult& other) const { return !(*this == other); }
};

// The English text of a result; for the codes that carry a system error,
// the fixed part is followed by the system's message for it.
std::string ResultText(const USBResult& result);

// A refused permission with the device it is about: the result's text, then
// the device node and the interface path, e.g. "Unable to open device:
// Permission denied: /dev/bus/usb/001/007 (usb:1-2:7:0)".
std::string PermissionDeniedText(const std::string& path, const std::string& node, const USBResult& result);

// Thrown by the manager's operations towards their caller on the GUI thread.
class XUSBException : public std::exception {
public:
    explicit XUSBException(const USBResult& result) : result(result) {}
    const USBResult& GetResult() const { return result; }

private:
    USBResult result;
};

}  // namespace Dromund::USB
