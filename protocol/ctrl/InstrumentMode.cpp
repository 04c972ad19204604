#include "InstrumentMode.h"

namespace Kappel::Protocol::Ctrl {

const char* ModeName(uint32_t mode)
{
    switch (mode) {
    case ModeOS:
        return "OS";
    case ModeTP:
        return "TP";
    case ModeReserved1:
        return "Reserved1";
    case ModeReserved2:
        return "Reserved2";
    case ModeUpdate:
        return "Update";
    case ModeBoot:
        return "Boot";
    default:
        return "Unknown";
    }
}

}  // namespace Kappel::Protocol::Ctrl
