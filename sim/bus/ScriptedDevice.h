#pragma once

#include "SimDeviceBehaviour.h"

#include "platform/threads/Mutex.h"

#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace Sim {

// A device model driven by a script instead of firmware: fixed descriptors,
// a table of vendor request answers, requests told to fail, and an optional
// reply queued as bulk IN for every frame received. Records what it was
// asked and sent. Thread-safe.
class CScriptedDevice : public ISimDeviceBehaviour {
public:
    explicit CScriptedDevice(SimDeviceIdentity identity);

    // The data stage of a vendor request (any recipient); unlisted requests stall.
    void SetVendorAnswer(uint8_t request, std::vector<uint8_t> answer);
    // Replaces the answer to one request (type, request, wValue), e.g. a
    // malformed descriptor.
    void OverrideAnswer(uint8_t requestType, uint8_t request, uint16_t value, std::vector<uint8_t> answer);
    // Every request with this bmRequestType and bRequest stalls.
    void FailRequest(uint8_t requestType, uint8_t request);
    void ClearFailures();
    void ReplyToEveryFrame(std::vector<uint8_t> reply);

    std::vector<uint8_t> VendorRequestsAsked() const;
    std::vector<std::vector<uint8_t>> FramesReceived() const;

    const SimDeviceIdentity& Identity() const override { return identity; }
    int Control(const Platform::USB::SetupPacket& setup, std::vector<uint8_t>* answer) override;
    void OnBulkOut(CSimDevice& device, const uint8_t* data, size_t length) override;

private:
    const SimDeviceIdentity identity;
    mutable Platform::CMutex lock;
    std::map<uint8_t, std::vector<uint8_t>> vendorAnswers GUARDED_BY(lock);
    std::map<std::tuple<uint8_t, uint8_t, uint16_t>, std::vector<uint8_t>> overrides GUARDED_BY(lock);
    std::set<std::pair<uint8_t, uint8_t>> failingRequests GUARDED_BY(lock);
    std::vector<uint8_t> reply GUARDED_BY(lock);
    std::vector<uint8_t> vendorRequestsAsked GUARDED_BY(lock);
    std::vector<std::vector<uint8_t>> framesReceived GUARDED_BY(lock);
};

}  // namespace Sim
