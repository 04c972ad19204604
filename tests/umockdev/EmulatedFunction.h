#pragma once

#include "platform/usb/SetupPacket.h"

#include <cstdint>
#include <vector>

namespace UmockdevTest {

// What answers behind an emulated device: its endpoint 0 and the frames it
// receives on its bulk OUT pipe. Called on umockdev's worker thread with no
// lock of the node held, so an implementation may queue IN data at once.
class IEmulatedFunction {
public:
    virtual ~IEmulatedFunction() = default;
    // 0 and the data stage of an IN request, or an errno value (EPIPE: stall).
    virtual int Control(const Platform::USB::SetupPacket& setup, std::vector<uint8_t>* answer) = 0;
    virtual void OnBulkOut(std::vector<uint8_t> frame) = 0;
};

}  // namespace UmockdevTest
