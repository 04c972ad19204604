/*
 * Lets a device model of the simulated bus answer for an emulated device: control requests go to
 * the model, bulk OUT frames to a callback. DescriptorsOf builds the matching descriptors.
 */
#include "ModelFunction.h"

namespace UmockdevTest {

using namespace Platform::USB;

CModelFunction::CModelFunction(std::shared_ptr<Sim::ISimDeviceBehaviour> model, FrameSink onFrame)
    : model(std::move(model)), onFrame(std::move(onFrame))
{
}

int CModelFunction::Control(const SetupPacket& setup, std::vector<uint8_t>* answer)
{
    return model->Control(setup, answer);
}

void CModelFunction::OnBulkOut(std::vector<uint8_t> frame)
{
    // The sink may be empty; frames are then dropped.
    if (onFrame)
        onFrame(std::move(frame));
}

EmulatedDescriptors DescriptorsOf(const Sim::SimDeviceIdentity& identity)
{
    EmulatedDescriptors descriptors;
    descriptors.vendorId = identity.vendorId;
    descriptors.productId = identity.productId;
    descriptors.pipes = identity.pipes;
    SetupPacket deviceDescriptor{kRequestTypeStandardToDevice, kRequestGetDescriptor, kDescriptorDevice, 0,
                                 kDeviceDescriptorSize};
    // The simulated bus's own answer supplies the raw bytes, so both buses show the same
    // descriptor.
    Sim::AnswerDescriptorRequest(identity, deviceDescriptor, &descriptors.deviceDescriptor);
    return descriptors;
}

}  // namespace UmockdevTest
