#pragma once

#include "protocol/ctrl/InstrumentMode.h"

#include <cstdint>
#include <string>

namespace Sim {

// The programs an instrument runs, numbered as the control protocol's modes.
using Kappel::Protocol::Ctrl::ModeBoot;
using Kappel::Protocol::Ctrl::ModeOS;
using Kappel::Protocol::Ctrl::ModeTP;
using Kappel::Protocol::Ctrl::ModeUpdate;

struct SimProgramVersion {
    bool known = true;  // false: the instrument cannot tell (result 3)
    uint16_t version = 0;
    uint16_t build = 0;
};

// Who the instrument is: what identification reads from its descriptors and
// vendor requests, and what its programs report about themselves.
struct SimIdentity {
    uint16_t vendorId;
    uint16_t productId;
    uint16_t deviceRelease = 0x0100;
    std::string manufacturer = "Korvel";
    std::string product = "Tessaly";
    std::string serialNumber = "TSY-0245-0001";
    uint16_t hardwareRevision = 3;
    uint16_t buildKind = 0;  // release
    uint32_t bufferSize = 49152;
    uint16_t vendorValue0 = 1;

    SimProgramVersion os{true, 107, 340};
    SimProgramVersion boot{true, 101, 12};
    SimProgramVersion update{true, 104, 77};
    SimProgramVersion tp{false, 0, 0};

    // The flash region that receives the update.
    uint32_t flashBase = 0x00100000;
    uint32_t sectorCount = 32;
    uint32_t sectorSize = 65536;

    SimIdentity();
    // Instrument number (from 1) of a bus of several: serial number
    // TSY-0245-0001, TSY-0245-0002, ...
    static SimIdentity Numbered(uint32_t number);
};

}  // namespace Sim
