// Arbitrary bytes as one received bulk transfer.
#include "tests/support/RecordingPort.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TestSupport::RecordingPort port;
    TestSupport::RecordingProtocol it(&port, 2);
    TestSupport::RecordingProtocol ui(&port, 6, 1);
    TestSupport::RecordingProtocol control(&port, 7);
    port.Deliver(std::vector<uint8_t>(data, data + size));
    return 0;
}
