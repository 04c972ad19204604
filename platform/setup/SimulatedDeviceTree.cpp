#include "SimulatedDeviceTree.h"

#include "WideText.h"

#include <algorithm>

namespace Platform::Setup {

int CSimulatedDeviceTree::ListPresentDevices(std::vector<CPresentDevice>& devices)
{
    if (listError_)
        return listError_;
    devices = devices_;
    return 0;
}

bool CSimulatedDeviceTree::HasSetupClass(std::wstring_view name)
{
    return std::any_of(devices_.begin(), devices_.end(), [&](const CPresentDevice& device) {
        return EqualsIgnoringCase(device.setupClass, name);
    });
}

CDeviceChange CSimulatedDeviceTree::Outcome(const CPresentDevice& device) const
{
    const auto found = outcomes_.find(device.instanceId);
    return found == outcomes_.end() ? CDeviceChange{} : found->second;
}

CDeviceChange CSimulatedDeviceTree::RemoveDevice(const CPresentDevice& device)
{
    calls_.push_back(L"remove " + device.instanceId);
    return Outcome(device);
}

CDeviceChange CSimulatedDeviceTree::ChangeProperties(const CPresentDevice& device)
{
    calls_.push_back(L"change " + device.instanceId);
    return Outcome(device);
}

int CSimulatedDeviceTree::Reenumerate()
{
    calls_.push_back(L"reenumerate");
    return reenumerateResult_;
}

}  // namespace Platform::Setup
