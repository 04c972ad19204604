#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

// One record of the instrument's display list, as the UI protocol reports it.
struct SimDisplayRecord {
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
};

// How one simulated instrument behaves: its faults and its timing. Written as
// one comma-separated text, e.g. "erase-nak=3,reboot-ms=0,ui-records=0.2.0",
// shared by the program's --simulate option and the tests.
struct SimSettings {
    // Negative acknowledgements.
    std::optional<uint32_t> eraseNakSector;  // erase-nak=N
    bool xfrBeginNak = false;                // xfr-begin-nak
    uint32_t xfrDataNak = 0;                 // xfr-data-nak=N, the N-th chunk from 1
    bool xfrEndNak = false;                  // xfr-end-nak
    bool uiBeginNak = false;                 // ui-begin-nak
    bool uiEndNak = false;                   // ui-end-nak

    // Link faults, counted over every request the instrument receives (from 1)
    // and every reply it sends (from 1).
    uint32_t dropRequest = 0;      // drop=N: no reply to the N-th request
    uint32_t corruptReply = 0;     // crc=N: the N-th reply's CRC corrupted
    uint32_t unplugAtRequest = 0;  // unplug=N: disconnect on receiving the N-th request

    // Behaviour.
    bool stayInOs = false;                                      // stay-in-os: never enters update mode
    std::optional<std::pair<uint16_t, uint16_t>> osVersion;     // os-version=V.B: the OS it runs at first
    std::optional<std::pair<uint16_t, uint16_t>> versionAfter;  // version-after=V.B
    bool busy = false;                                          // busy: held by another program
    bool identifyFail = false;                                  // identify-fail: stalls every vendor request
    // moved-port: comes back from each restart on another port of the bus,
    // one nothing was plugged into before, as if replugged elsewhere.
    bool movedPort = false;
    bool noUI = false;                                      // no-ui: protocol 6 absent
    bool noIT = false;                                      // no-it: protocol 2 absent
    uint32_t uiVersion = 1;                                 // ui-version=N: the version listed for protocol 6
    uint32_t itVersion = 4;                                 // it-version=N, 0 to 4
    std::vector<SimDisplayRecord> uiRecords = {{0, 2, 0}};  // ui-records=F.S.T:F.S.T
    // ui-count=N: the count byte of the display list, whatever records follow
    // it (by default the number of records).
    std::optional<uint32_t> uiCount;
    // half-written: starts in its update mode after an interrupted update,
    // without an OS and with half its flash written.
    bool halfWritten = false;
    // What the instrument reports about itself, while its flash and buffers
    // stay as they are: no-flash, sector-size=N, sector-count=N (memory
    // information), buffer-size=N (identification).
    bool noFlash = false;  // no-flash: its memory information lists no region
    std::optional<uint32_t> sectorSize;
    std::optional<uint32_t> sectorCount;
    std::optional<uint32_t> bufferSize;

    // Timing; 0 means instant (or an unlimited rate).
    uint32_t eraseMs = 0;    // erase-ms=N, per sector
    uint32_t writeKbps = 0;  // write-kbps=N, flash programming rate
    uint32_t rebootMs = 0;   // reboot-ms=N, from the reboot request to reconnecting
    uint32_t linkKbps = 0;   // link-kbps=N, bulk transfer rate both ways

    // What an instrument feels like to a person: erases take a while,
    // reboots a second or two.
    static SimSettings Realistic();
};

// The simulated bus: the instruments plugged into it, in the order of their
// serial numbers (TSY-0245-0001 first), each with settings of its own.
struct SimBusSettings {
    std::vector<SimSettings> instruments = {SimSettings{}};  // instruments=N, 1 to kMaxInstruments
    // More than the program's USB factory has device slots (20), so that a
    // room larger than they are can be tried.
    static constexpr uint32_t kMaxInstruments = 32;
};

struct SimSettingsResult {
    bool ok = false;
    SimSettings settings;
    std::string error;  // names the offending item, e.g. "unknown fault 'foo'"
};

struct SimBusSettingsResult {
    bool ok = false;
    SimBusSettings bus;
    std::string error;  // as SimSettingsResult's
};

// Applies the items of text over base for every instrument of the bus. An
// item NAME or NAME=VALUE is for every instrument; NAME@K or NAME=VALUE@K for
// instrument K alone (counted from 1, as the serial numbers are), where it
// takes the place of the same item given for every one. instruments=N is for
// the bus and takes no @K. The order of the items does not matter; an item
// given twice for the same instruments is an error. An empty text changes
// nothing: one instrument with base.
SimBusSettingsResult ParseSimBusSettings(const std::string& text, const SimSettings& base = {});

// The same items for one instrument, as a test that drives a single one
// wants them: a text that plugs in more than one is an error.
SimSettingsResult ParseSimSettings(const std::string& text, const SimSettings& base = {});

// One item the fault text takes, for the texts that list them (the man page,
// the shell completions): its name, and what its value is ("a sector
// number") or empty for one that takes none. instruments=N is among them.
struct SimFaultItem {
    std::string name;
    std::string valueHint;
};
std::vector<SimFaultItem> SimFaultItems();

}  // namespace Sim
