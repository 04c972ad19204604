#include "usb/manager/USBResult.h"

#include <system_error>

namespace Dromund::USB {

namespace {

std::string SystemText(int32_t systemError)
{
    return std::generic_category().message(systemError);
}

}  // namespace

std::string ResultText(const USBResult& result)
{
    switch (result.code) {
    case kResultSuccess:
        return "Success";
    case kResultOpenFailed:
        return "Unable to open device: " + SystemText(result.systemError);
    case kResultDeviceBusy:
        return "Device already opened by another application";
    case kResultReadCancelled:
        return "Bulk pipe read cancelled";
    case kResultWriteCancelled:
        return "Bulk pipe write cancelled";
    case kResultReadAlreadyPending:
        return "Unable to start an async bulk read: A read already sent out";
    case kResultInterruptCancelled:
        return "Interrupt pipe read cancelled";
    case kResultReadFailed:
        return "Bulk pipe read failed: " + SystemText(result.systemError);
    case kResultWriteFailed:
        return "Bulk pipe write failed: " + SystemText(result.systemError);
    case kResultInterruptFailed:
        return "Interrupt pipe read failed: " + SystemText(result.systemError);
    case kResultInternalError:
        return "Unknown internal error";
    case kResultUnknownCompletion:
        return "No matching overlapped structure";
    case kResultUndefinedProductType:
        return "Undefined product type";
    case kResultDeviceNotSupported:
        return "Device not supported";
    case kResultPostFailed:
        return "PostMessage failed: " + SystemText(result.systemError);
    case kResultWaitFailed:
        return "WaitForMultiple failed: " + SystemText(result.systemError);
    case kResultEnumerationFailed:
        return "BuildDeviceList failed: " + SystemText(result.systemError);
    case kResultRegisterEventFailed:
        return "RegisterEvent failed: " + SystemText(result.systemError);
    case kResultUnregisterEventFailed:
        return "UnregisterEvent failed: " + SystemText(result.systemError);
    case kResultCompletionQueueFailed:
        return "Unable to create IOCompletionPort: " + SystemText(result.systemError);
    case kResultUnknownError:
        return "Unknown error";
    default:
        return "Unknown result";
    }
}

std::string PermissionDeniedText(const std::string& path, const std::string& node, const USBResult& result)
{
    return ResultText(result) + ": " + (node.empty() ? path : node + " (" + path + ")");
}

}  // namespace Dromund::USB
