#pragma once

#include "DeviceTree.h"

#include <map>

namespace Platform::Setup {

// Devices held in memory, for tests and simulated runs: what each removal or
// property change returns is set per instance ID, and every call is recorded
// in order as "remove <instance ID>", "change <instance ID>" or "reenumerate".
class CSimulatedDeviceTree : public IDeviceTree {
public:
    void AddDevice(CPresentDevice device) { devices.push_back(std::move(device)); }
    void SetOutcome(const std::wstring& instanceId, CDeviceChange outcome) { outcomes[instanceId] = outcome; }
    void SetListError(int error) { listError = error; }
    void SetReenumerateResult(int result) { reenumerateResult = result; }

    const std::vector<std::wstring>& Calls() const { return calls; }

    int ListPresentDevices(std::vector<CPresentDevice>* present) override;
    bool HasSetupClass(std::wstring_view name) override;
    CDeviceChange RemoveDevice(const CPresentDevice& device) override;
    CDeviceChange ChangeProperties(const CPresentDevice& device) override;
    int Reenumerate() override;

private:
    CDeviceChange Outcome(const CPresentDevice& device) const;

    std::vector<CPresentDevice> devices;
    std::map<std::wstring, CDeviceChange> outcomes;
    std::vector<std::wstring> calls;
    int listError = 0;
    int reenumerateResult = 0;
};

}  // namespace Platform::Setup
