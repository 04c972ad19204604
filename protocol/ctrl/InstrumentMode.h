#pragma once

#include <cstdint>

namespace Kappel::Protocol::Ctrl {

// The programs an instrument runs, by the number the control messages carry
// (CRpyVersion's mode, CReqReboot's mode, CQryVersionSpec's mode). Mode 4 is
// the instrument's update mode, mode 0 its normal OS.
enum InstrumentMode : uint32_t {
    ModeOS = 0,
    ModeTP = 1,
    ModeReserved1 = 2,
    ModeReserved2 = 3,
    ModeUpdate = 4,
    ModeBoot = 5,
    ModeCount = 6,
};

// "OS", "TP", "Reserved1", "Reserved2", "Update", "Boot"; "Unknown" for any
// other number.
const char* ModeName(uint32_t mode);

}  // namespace Kappel::Protocol::Ctrl
