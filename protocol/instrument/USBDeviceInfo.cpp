#include "protocol/instrument/USBDeviceInfo.h"

#include <algorithm>

namespace Dromund::USB {

namespace {

std::string UnknownName(int32_t value)
{
    return "Unknown (" + std::to_string(value) + ")";
}

}  // namespace

bool CUSBDeviceInfo::Matches(const DeviceFilter& filter) const
{
    bool productAccepted = std::any_of(filter.productIds.begin(), filter.productIds.end(),
                                       [this](int32_t id) { return id == DeviceFilter::kAny || id == productId; });
    return productAccepted &&
           (filter.interfaceFunction == DeviceFilter::kAny || filter.interfaceFunction == interfaceFunction) &&
           (filter.serialNumber.empty() || filter.serialNumber == serialNumber);
}

std::string InterfaceFunctionName(int32_t interfaceFunction)
{
    switch (interfaceFunction) {
    case 0:
        return "Main";
    case 1:
        return "Trace";
    case 2:
        return "DSP Monitor";
    default:
        return UnknownName(interfaceFunction);
    }
}

std::string FirmwareKindName(int32_t firmwareKind)
{
    switch (firmwareKind) {
    case 0:
        return "OS";
    case 1:
        return "Test";
    case 4:
        return "Update";
    default:
        return UnknownName(firmwareKind);
    }
}

std::string BuildKindName(int32_t buildKind)
{
    switch (buildKind) {
    case 0:
        return "Release";
    case 1:
        return "Debug";
    case 2:
        return "Checked";
    default:
        return UnknownName(buildKind);
    }
}

}  // namespace Dromund::USB
