#pragma once

#include "usb/manager/USBResult.h"

#include <functional>

namespace TestSupport {

// What the USB layer threw while running operation; success when it threw
// nothing.
inline Dromund::USB::USBResult ThrownBy(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const Dromund::USB::XUSBException& failure) {
        return failure.GetResult();
    }
    return {Dromund::USB::ResultSuccess, 0};
}

}  // namespace TestSupport
