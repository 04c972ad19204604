/*
 * Puts a scripted device of the simulated bus behind an emulated one: the model answers control
 * requests, while bulk OUT frames go to the callback. DescriptorsOf derives the descriptors from
 * the model's identity.
 */
#include "ScriptedFunction.h"

namespace UmockdevTest {

using namespace Platform::USB;

CScriptedFunction::CScriptedFunction(std::shared_ptr<Sim::CScriptedDevice> model, FrameSink onFrame)
    : model(std::move(model)), onFrame(std::move(onFrame))
{
}

int CScriptedFunction::Control(const SetupPacket& setup, std::vector<uint8_t>* answer)
{
    return model->Control(setup, answer);
}

void CScriptedFunction::OnBulkOut(std::vector<uint8_t> frame)
{
    // Without a callback the frame is dropped.
    if (onFrame)
        onFrame(std::move(frame));
}

EmulatedDescriptors DescriptorsOf(const Sim::SimDeviceIdentity& identity)
{
    EmulatedDescriptors descriptors;
    descriptors.vendorId = identity.vendorId;
    descriptors.productId = identity.productId;
    descriptors.pipes = identity.pipes;
    // Asks for the full descriptor length, so the answer is not cut short.
    SetupPacket deviceDescriptor{kRequestTypeStandardToDevice, kRequestGetDescriptor, kDescriptorDevice, 0,
                                 kDeviceDescriptorSize};
    Sim::AnswerDescriptorRequest(identity, deviceDescriptor, &descriptors.deviceDescriptor);
    return descriptors;
}

}  // namespace UmockdevTest
