// A batch of three instruments through libusb on emulated devices: all
// updated at once, and one that is unplugged during its image transfer fails
// alone.
#include "EmulatedInstruments.h"

#include "tests/integration/BatchRun.h"

namespace {

class BatchOnLibusb : public BatchRun<UmockdevTest::CEmulatedInstruments> {};

TEST_F(BatchOnLibusb, ThreeInstrumentsAreUpdatedAtOnce)
{
    Run("instruments=3");
    ExpectOnlyTheFaultyOneFailed(0);
}

TEST_F(BatchOnLibusb, OneUnpluggedDuringItsTransferFailsAlone)
{
    const InstrumentFault fault{"unplug", FramePoint::TransferStart, nullptr, 2};
    const std::string item = FaultText(fault);
    SCOPED_TRACE(item);
    Run("instruments=3," + item);
    ExpectOnlyTheFaultyOneFailed(fault.instrument, fault.name);
}

}  // namespace
