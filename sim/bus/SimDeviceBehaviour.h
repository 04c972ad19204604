#pragma once

#include "platform/usb/SetupPacket.h"
#include "platform/usb/USBHost.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Sim {

class CSimDevice;

// What a simulated device reports about itself through its descriptors.
// The string descriptors have fixed indexes: manufacturer 1, product 2,
// serial number 3, interface 4.
struct SimDeviceIdentity {
    static constexpr uint8_t kManufacturerIndex = 1;
    static constexpr uint8_t kProductIndex = 2;
    static constexpr uint8_t kSerialNumberIndex = 3;
    static constexpr uint8_t kInterfaceIndex = 4;

    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    std::string interfaceName;
    uint16_t interfaceNumber = 0;
    std::vector<Platform::USB::PipeInfo> pipes;  // of alternate setting 0
};

// The model of one instrument behind a simulated device: its answers on
// endpoint 0 and what it does with the frames it receives. Called on the
// thread of the host-side caller (GUI or worker) with no lock of the bus
// held, so a model may queue bulk IN or interrupt data from inside a call.
class ISimDeviceBehaviour {
public:
    virtual ~ISimDeviceBehaviour() = default;

    virtual const SimDeviceIdentity& Identity() const = 0;

    // A control transfer on endpoint 0 (standard and vendor requests 0-6, 8,
    // 9): 0 and the data stage (cut to setup.length by the bus), or an errno
    // value (EPIPE for a stall).
    virtual int Control(const Platform::USB::SetupPacket& setup, std::vector<uint8_t>* answer) = 0;

    // One bulk OUT transfer (one frame) arrived.
    virtual void OnBulkOut(CSimDevice& device, const uint8_t* data, size_t length) = 0;
};

// Answers the standard GET_DESCRIPTOR requests (device descriptor, string
// descriptors 0-4) from an identity. False when the request is another one.
bool AnswerDescriptorRequest(const SimDeviceIdentity& identity, const Platform::USB::SetupPacket& setup,
                             std::vector<uint8_t>* answer);

}  // namespace Sim
