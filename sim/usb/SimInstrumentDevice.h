#pragma once

#include "sim/bus/SimDeviceBehaviour.h"
#include "sim/instrument/SimInstrument.h"

#include <functional>
#include <map>
#include <vector>

namespace Sim {

// The instrument as one attachment on the bus sees it: descriptors and
// vendor request answers taken from the instrument when it appeared (a
// reboot makes a new attachment), and every bulk OUT frame handed to a sink.
// Immutable after construction, so the host may ask it from any thread.
class CSimInstrumentDevice : public ISimDeviceBehaviour {
public:
    using FrameSink = std::function<void(std::vector<uint8_t> frame)>;

    // The pipes of the instrument's interface.
    static constexpr uint8_t kInterruptPipe = 0x81;
    static constexpr uint8_t kBulkInPipe = 0x82;
    static constexpr uint8_t kBulkOutPipe = 0x02;

    // Call on the instrument's thread.
    CSimInstrumentDevice(const CSimInstrument& instrument, FrameSink sink);

    const SimDeviceIdentity& Identity() const override { return identity; }
    int Control(const Platform::USB::SetupPacket& setup, std::vector<uint8_t>* answer) override;
    void OnBulkOut(CSimDevice& device, const uint8_t* data, size_t length) override;

private:
    SimDeviceIdentity identity;
    std::map<uint8_t, std::vector<uint8_t>> vendorAnswers;
    const FrameSink sink;
};

}  // namespace Sim
