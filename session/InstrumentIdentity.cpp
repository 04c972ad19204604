/*
 * Turns what an instrument reported about itself into an indented block of lines, a single line or
 * a JSON object. Both text forms take the program's mode name and version from one helper, so they
 * word it alike; the JSON keeps the mode, version and build as separate values beside the name.
 */
#include "InstrumentIdentity.h"

#include "engine/UpdateEngine.h"
#include "protocol/instrument/USBDeviceInfo.h"

namespace {

// Pads the indented name to 21 columns so that the values line up: "  buffer size" has 13
// characters and gets 8 spaces. A longer name would be cut by resize; the longest in use,
// "hardware revision", reaches 19 with its indent.
std::string Field(const char* name, const std::string& value)
{
    std::string line = "  ";
    line += name;
    line.resize(21, ' ');
    return line + value + "\n";
}

std::string RunningProgram(const Dromund::USB::CUSBDeviceInfo& info)
{
    return (CUpdateEngine::ModeName(info.GetFirmwareKind()) + " " +
            CUpdateEngine::FormatVersion(info.GetVendorValue4(), info.GetVendorValue5()))
        .utf8_string();
}

}  // namespace

std::string DescribeInstrument(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info)
{
    const std::string running = RunningProgram(info);
    return "slot " + std::to_string(info.GetSlot()) + ": " + path + "\n" + Field("description", info.GetDescription()) +
           Field("serial number", info.GetSerialNumber()) + Field("product ID", std::to_string(info.GetProductId())) +
           Field("running program", running) + Field("hardware revision", std::to_string(info.GetHardwareRevision())) +
           Field("buffer size", std::to_string(info.GetBufferSize()) + " bytes");
}

std::string DescribeInstrumentInOneLine(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info)
{
    return info.GetDescription() + ", serial number " + info.GetSerialNumber() + ", product ID " +
           std::to_string(info.GetProductId()) + ", running " + RunningProgram(info) + ", hardware revision " +
           std::to_string(info.GetHardwareRevision()) + ", buffer size " + std::to_string(info.GetBufferSize()) +
           " bytes, at " + path;
}

nlohmann::ordered_json InstrumentJson(const std::string& path, const Dromund::USB::CUSBDeviceInfo& info)
{
    // The JSON library reads a braced list made up of pairs that start with a string as an object,
    // so the runningProgram list becomes a nested one; ordered_json keeps the keys in the order
    // written here.
    return {{"slot", info.GetSlot()},
            {"path", path},
            {"description", info.GetDescription()},
            {"serialNumber", info.GetSerialNumber()},
            {"productId", info.GetProductId()},
            {"runningProgram",
             {{"mode", info.GetFirmwareKind()},
              {"name", CUpdateEngine::ModeName(info.GetFirmwareKind()).utf8_string()},
              {"version", info.GetVendorValue4()},
              {"build", info.GetVendorValue5()}}},
            {"hardwareRevision", info.GetHardwareRevision()},
            {"bufferSize", info.GetBufferSize()}};
}
