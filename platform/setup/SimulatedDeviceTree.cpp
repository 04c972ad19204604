/*
 * Answers device calls from memory and logs the changes asked for. Removing a device leaves it in
 * the list, so later listings still show it.
 */
#include "SimulatedDeviceTree.h"

#include "WideText.h"

#include <algorithm>

namespace Platform::Setup {

int CSimulatedDeviceTree::ListPresentDevices(std::vector<CPresentDevice>* present)
{
    // A set error wins over the devices, and present is left untouched.
    if (listError)
        return listError;
    *present = devices;
    return 0;
}

bool CSimulatedDeviceTree::HasSetupClass(std::wstring_view name)
{
    return std::any_of(devices.begin(), devices.end(),
                       [&](const CPresentDevice& device) { return EqualsIgnoringCase(device.setupClass, name); });
}

CDeviceChange CSimulatedDeviceTree::Outcome(const CPresentDevice& device) const
{
    // The instance ID must match exactly, case included; without a set outcome a default
    // CDeviceChange is returned.
    const auto found = outcomes.find(device.instanceId);
    return found == outcomes.end() ? CDeviceChange{} : found->second;
}

CDeviceChange CSimulatedDeviceTree::RemoveDevice(const CPresentDevice& device)
{
    // Recorded before the outcome is looked up, so calls set to fail appear as well.
    calls.push_back(L"remove " + device.instanceId);
    return Outcome(device);
}

CDeviceChange CSimulatedDeviceTree::ChangeProperties(const CPresentDevice& device)
{
    calls.push_back(L"change " + device.instanceId);
    return Outcome(device);
}

int CSimulatedDeviceTree::Reenumerate()
{
    calls.push_back(L"reenumerate");
    return reenumerateResult;
}

}  // namespace Platform::Setup
