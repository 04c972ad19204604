/*
 * Plays a USB device from tables that a test fills in beforehand or while it runs. Control
 * requests are logged, then matched against failures, overrides and the regular answers, in that
 * order; bulk OUT frames are logged and may trigger one fixed reply. One lock guards the tables
 * and logs, and the log getters return copies that later traffic doesn't change.
 */
#include "ScriptedDevice.h"

#include "SimDevice.h"

#include <cerrno>

namespace Sim {

using namespace Platform::USB;

CScriptedDevice::CScriptedDevice(SimDeviceIdentity identity) : identity(std::move(identity)) {}

void CScriptedDevice::SetVendorAnswer(uint8_t request, std::vector<uint8_t> answer)
{
    Platform::CLockGuard guard(lock);
    vendorAnswers[request] = std::move(answer);
}

void CScriptedDevice::FailRequest(uint8_t requestType, uint8_t request)
{
    Platform::CLockGuard guard(lock);
    failingRequests.insert({requestType, request});
}

void CScriptedDevice::OverrideAnswer(uint8_t requestType, uint8_t request, uint16_t value, std::vector<uint8_t> answer)
{
    Platform::CLockGuard guard(lock);
    overrides[{requestType, request, value}] = std::move(answer);
}

void CScriptedDevice::ClearFailures()
{
    Platform::CLockGuard guard(lock);
    failingRequests.clear();
}

void CScriptedDevice::ReplyToEveryFrame(std::vector<uint8_t> frame)
{
    Platform::CLockGuard guard(lock);
    reply = std::move(frame);
}

std::vector<uint8_t> CScriptedDevice::VendorRequestsAsked() const
{
    Platform::CLockGuard guard(lock);
    return vendorRequestsAsked;
}

std::vector<std::vector<uint8_t>> CScriptedDevice::FramesReceived() const
{
    Platform::CLockGuard guard(lock);
    return framesReceived;
}

int CScriptedDevice::Control(const SetupPacket& setup, std::vector<uint8_t>* answer)
{
    Platform::CLockGuard guard(lock);
    bool vendor = setup.requestType == kRequestTypeVendorToDevice || setup.requestType == kRequestTypeVendorToInterface;
    // Logged before any lookup, so vendor requests that go on to stall are recorded as well.
    if (vendor)
        vendorRequestsAsked.push_back(setup.request);
    // Failures come first and ignore wValue, so a failing request stalls even if an override
    // exists for it. EPIPE is how a stall is reported.
    if (failingRequests.count({setup.requestType, setup.request}))
        return EPIPE;
    auto overridden = overrides.find({setup.requestType, setup.request, setup.value});
    if (overridden != overrides.end()) {
        *answer = overridden->second;
        return 0;
    }
    // Only requests outside the two vendor types are answered from the identity; a vendor request
    // needs a table entry or it stalls.
    if (!vendor)
        return AnswerDescriptorRequest(identity, setup, answer) ? 0 : EPIPE;
    auto found = vendorAnswers.find(setup.request);
    if (found == vendorAnswers.end())
        return EPIPE;
    *answer = found->second;
    return 0;
}

void CScriptedDevice::OnBulkOut(CSimDevice& device, const uint8_t* data, size_t length)
{
    std::vector<uint8_t> answer;
    {
        Platform::CLockGuard guard(lock);
        framesReceived.emplace_back(data, data + length);
        // The reply is copied so that the lock is released before the device is called, and the
        // script's own reply stays in place for the next frame.
        answer = reply;
    }
    if (!answer.empty())
        device.QueueBulkIn(std::move(answer));
}

}  // namespace Sim
