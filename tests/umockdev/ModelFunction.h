#pragma once

#include "EmulatedBus.h"
#include "EmulatedFunction.h"

#include "sim/bus/SimDeviceBehaviour.h"

#include <functional>
#include <memory>

namespace UmockdevTest {

// A device model of the simulated bus (a scripted device, the simulated
// instrument's attachment) behind an emulated device: its endpoint 0
// answers; the frames go to `onFrame`, since an emulated device has no
// simulated device to hand the model.
class CModelFunction : public IEmulatedFunction {
public:
    using FrameSink = std::function<void(std::vector<uint8_t>)>;

    CModelFunction(std::shared_ptr<Sim::ISimDeviceBehaviour> model, FrameSink onFrame);

    int Control(const Platform::USB::SetupPacket& setup, std::vector<uint8_t>* answer) override;
    void OnBulkOut(std::vector<uint8_t> frame) override;

private:
    const std::shared_ptr<Sim::ISimDeviceBehaviour> model;
    const FrameSink onFrame;
};

// The descriptors of a device model's identity, as sysfs shows them.
EmulatedDescriptors DescriptorsOf(const Sim::SimDeviceIdentity& identity);

}  // namespace UmockdevTest
