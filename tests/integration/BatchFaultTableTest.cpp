// Four instruments updated at once, one of them with a fault: each kind of
// fault, frame faults at several points of the update.
#include "BatchRun.h"
#include "SimulatedBus.h"

#include <algorithm>
#include <cctype>

namespace {

class BatchFaults : public BatchRun<CSimulatedBus>, public testing::WithParamInterface<InstrumentFault> {};

// Whatever the fault and wherever it strikes, the others are updated: the
// faulty one fails alone, with its reason and next step, and the summary
// names it.
TEST_P(BatchFaults, OnlyTheFaultyInstrumentFails)
{
    const InstrumentFault& fault = GetParam();
    const std::string item = FaultText(fault);
    SCOPED_TRACE(item);
    Run("instruments=4," + item);
    ExpectOnlyTheFaultyOneFailed(fault.instrument, fault.name);
}

std::string CaseName(const testing::TestParamInfo<InstrumentFault>& info)
{
    const InstrumentFault& fault = info.param;
    std::string name = fault.name;
    if (fault.at)
        name += std::string("_") + FramePointName(*fault.at);
    else if (fault.value != nullptr)
        name += std::string("_") + fault.value;
    name += "_at_" + std::to_string(fault.instrument);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

using Point = FramePoint;

// Each instrument of the four is the faulty one in turn.
INSTANTIATE_TEST_SUITE_P(
    Faults, BatchFaults,
    testing::Values(
        InstrumentFault{"unplug", Point::First, nullptr, 1},
        InstrumentFault{"unplug", Point::TransferStart, nullptr, 2},
        InstrumentFault{"unplug", Point::TransferEnd, nullptr, 3}, InstrumentFault{"unplug", Point::Last, nullptr, 4},
        InstrumentFault{"drop", Point::First, nullptr, 2}, InstrumentFault{"drop", Point::TransferStart, nullptr, 3},
        InstrumentFault{"drop", Point::TransferEnd, nullptr, 4}, InstrumentFault{"drop", Point::Last, nullptr, 1},
        InstrumentFault{"crc", Point::First, nullptr, 3}, InstrumentFault{"crc", Point::TransferStart, nullptr, 4},
        InstrumentFault{"crc", Point::TransferEnd, nullptr, 1}, InstrumentFault{"crc", Point::Last, nullptr, 2},
        InstrumentFault{"erase-nak", std::nullopt, "0", 4}, InstrumentFault{"erase-nak", std::nullopt, "2", 1},
        InstrumentFault{"erase-nak", std::nullopt, "3", 2}, InstrumentFault{"stay-in-os", std::nullopt, nullptr, 3},
        // Back from the update with the OS it ran before, or another.
        InstrumentFault{"version-after", std::nullopt, "107.340", 4},
        InstrumentFault{"version-after", std::nullopt, "109.1", 1}),
    CaseName);

}  // namespace
