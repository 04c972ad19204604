#pragma once

#include "EmulatedBus.h"
#include "EmulatedFunction.h"

#include "sim/bus/ScriptedDevice.h"

#include <functional>
#include <memory>

namespace UmockdevTest {

// A scripted device model (the one the simulated bus's tests use) behind an
// emulated device: its endpoint 0 answers; frames go to `onFrame`.
class CScriptedFunction : public IEmulatedFunction {
public:
    using FrameSink = std::function<void(std::vector<uint8_t>)>;

    CScriptedFunction(std::shared_ptr<Sim::CScriptedDevice> model, FrameSink onFrame);

    int Control(const Platform::USB::SetupPacket& setup, std::vector<uint8_t>* answer) override;
    void OnBulkOut(std::vector<uint8_t> frame) override;

private:
    const std::shared_ptr<Sim::CScriptedDevice> model;
    const FrameSink onFrame;
};

// The descriptors of a scripted device's identity, as sysfs shows them.
EmulatedDescriptors DescriptorsOf(const Sim::SimDeviceIdentity& identity);

}  // namespace UmockdevTest
