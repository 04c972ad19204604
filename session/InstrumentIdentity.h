#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Dromund::USB {
class CUSBDeviceInfo;
}

// Who an identified instrument is, as every front end and the log name it:
// description, serial number, product ID, the program it runs and its
// version, hardware revision, buffer size and where it is.

// The lines --list prints for one identified instrument.
std::string DescribeInstrument(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info);
// The same in one line, for logs and time-stamped output.
std::string DescribeInstrumentInOneLine(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info);
// The same as JSON: slot, path, description, serialNumber, productId,
// runningProgram {mode, name, version, build}, hardwareRevision, bufferSize.
nlohmann::ordered_json InstrumentJson(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info);
