/*
 * Builds the English text of a USB result from its code, adding the system's message where that
 * code's case asks for it. The permission text extends the same result text, so both word a
 * failure alike.
 */
#include "usb/manager/USBResult.h"

#include <system_error>

namespace Dromund::USB {

namespace {

std::string SystemText(int32_t systemError)
{
    // The values are errno numbers such as ENODEV, which is what the generic category looks up.
    return std::generic_category().message(systemError);
}

}  // namespace

std::string ResultText(const USBResult& result)
{
    // The code is a plain int32_t, so the compiler does not warn of a missing case: a new code
    // without one reads "Unknown result", as ResultUnset (34) does.
    switch (result.code) {
    case ResultSuccess:
        return "Success";
    case ResultOpenFailed:
        return "Unable to open device: " + SystemText(result.systemError);
    // The system error is left out here, so OpenPort's report with the open error and its
    // exception with 0 read the same.
    case ResultDeviceBusy:
        return "Device already opened by another application";
    case ResultReadCancelled:
        return "Bulk pipe read cancelled";
    case ResultWriteCancelled:
        return "Bulk pipe write cancelled";
    case ResultReadAlreadyPending:
        return "Unable to start an async bulk read: A read already sent out";
    case ResultInterruptCancelled:
        return "Interrupt pipe read cancelled";
    case ResultReadFailed:
        return "Bulk pipe read failed: " + SystemText(result.systemError);
    case ResultWriteFailed:
        return "Bulk pipe write failed: " + SystemText(result.systemError);
    case ResultInterruptFailed:
        return "Interrupt pipe read failed: " + SystemText(result.systemError);
    case ResultInternalError:
        return "Unknown internal error";
    case ResultUnknownCompletion:
        return "No matching overlapped structure";
    case ResultUndefinedProductType:
        return "Undefined product type";
    case ResultDeviceNotSupported:
        return "Device not supported";
    case ResultPostFailed:
        return "PostMessage failed: " + SystemText(result.systemError);
    case ResultWaitFailed:
        return "WaitForMultiple failed: " + SystemText(result.systemError);
    case ResultEnumerationFailed:
        return "BuildDeviceList failed: " + SystemText(result.systemError);
    case ResultRegisterEventFailed:
        return "RegisterEvent failed: " + SystemText(result.systemError);
    case ResultUnregisterEventFailed:
        return "UnregisterEvent failed: " + SystemText(result.systemError);
    case ResultCompletionQueueFailed:
        return "Unable to create IOCompletionPort: " + SystemText(result.systemError);
    case ResultUnknownError:
        return "Unknown error";
    default:
        return "Unknown result";
    }
}

std::string PermissionDeniedText(const std::string& path, const std::string& node, const USBResult& result)
{
    // With an empty node the path stands alone, without parentheses: ResultOpenFailed with EACCES
    // ends in "Permission denied: usb:1-2:7:0".
    return ResultText(result) + ": " + (node.empty() ? path : node + " (" + path + ")");
}

}  // namespace Dromund::USB
