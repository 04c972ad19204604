/*
 * Reads a comma-separated list of faults and timings into a SimSettings. ParseSimSettings splits
 * the text, looks up each name in the table from Items and lets that entry's apply function check
 * the value and store it in its field. Number and Flag build the common apply functions, while
 * versions and display records have parsers of their own. Parsing stops at the first bad entry
 * with a message, and the caller must look at ok before using the settings.
 */
#include "SimSettings.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

namespace Sim {

namespace {

// Empty parts are kept, so callers can refuse them: "a,,b" gives three parts. Empty text gives
// none.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    // getline yields nothing after a final separator, so "a," would pass as one part without this
    // extra empty one.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// Leaves value untouched on failure.
bool ParseNumber(const std::string& text, uint32_t max, uint32_t* value)
{
    // The digit test shuts out the signs and leading spaces strtoull accepts. Ten digits are
    // enough for 4294967295 and cannot overflow strtoull, so 9999999999 is read correctly and then
    // refused by max.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
    if (parsed > max)
        return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

// Text such as "1.2.3:4.5.6" gives two records, and empty text gives an empty list. On failure the
// list may hold the records read so far.
bool ParseRecords(const std::string& text, std::vector<SimDisplayRecord>* records)
{
    records->clear();
    if (text.empty())
        return true;
    for (const std::string& item : Split(text, ':')) {
        const std::vector<std::string> values = Split(item, '.');
        SimDisplayRecord record;
        if (values.size() != 3 || !ParseNumber(values[0], 255, &record.first) ||
            !ParseNumber(values[1], 255, &record.second) || !ParseNumber(values[2], 255, &record.third))
            return false;
        records->push_back(record);
    }
    // The limit is tested last, so a ninth record fails even when well formed.
    return records->size() <= 8;
}

// For "109.400" the version is 109 and the build 400; both must fit 16 bits, and nothing is stored
// unless both do.
bool ParseVersion(const std::string& text, std::optional<std::pair<uint16_t, uint16_t>>* version)
{
    const std::vector<std::string> parts = Split(text, '.');
    uint32_t major = 0;
    uint32_t build = 0;
    if (parts.size() != 2 || !ParseNumber(parts[0], 0xFFFF, &major) || !ParseNumber(parts[1], 0xFFFF, &build))
        return false;
    *version = std::make_pair(static_cast<uint16_t>(major), static_cast<uint16_t>(build));
    return true;
}

// One entry of the fault table. An item that takes a value needs a valueHint, because the error
// messages quote it; apply returns false to refuse the value.
struct Item {
    bool takesValue;
    std::string valueHint;
    std::function<bool(SimSettings&, const std::string&)> apply;
};

// Field is a number or an optional one, set only when the item is given.
template <typename Field>
std::function<bool(SimSettings&, const std::string&)> Number(Field SimSettings::*field, uint32_t min, uint32_t max)
{
    // Captures by value because the function stays in the static table long after Number has
    // returned.
    return [=](SimSettings& settings, const std::string& value) {
        uint32_t number = 0;
        // A minimum of 1 makes "drop=0" an error, as requests, replies and chunks are counted from
        // 1.
        if (!ParseNumber(value, max, &number) || number < min)
            return false;
        settings.*field = number;
        return true;
    };
}

// Can switch a setting on but not off: a flag already true in the base settings stays true
// whatever the text says.
std::function<bool(SimSettings&, const std::string&)> Flag(bool SimSettings::*field)
{
    return [=](SimSettings& settings, const std::string&) {
        settings.*field = true;
        return true;
    };
}

const std::map<std::string, Item>& Items()
{
    // Built on the first call and shared by later ones. The key is the exact name expected in the
    // text.
    static const std::map<std::string, Item> kItems = {
        {"erase-nak", {true, "a sector number", Number(&SimSettings::eraseNakSector, 0, 0xFFFFFFFF)}},
        {"xfr-begin-nak", {false, "", Flag(&SimSettings::xfrBeginNak)}},
        {"xfr-data-nak", {true, "a chunk number from 1", Number(&SimSettings::xfrDataNak, 1, 0xFFFFFFFF)}},
        {"xfr-end-nak", {false, "", Flag(&SimSettings::xfrEndNak)}},
        {"ui-begin-nak", {false, "", Flag(&SimSettings::uiBeginNak)}},
        {"ui-end-nak", {false, "", Flag(&SimSettings::uiEndNak)}},
        {"drop", {true, "a request number from 1", Number(&SimSettings::dropRequest, 1, 0xFFFFFFFF)}},
        {"crc", {true, "a reply number from 1", Number(&SimSettings::corruptReply, 1, 0xFFFFFFFF)}},
        {"unplug", {true, "a request number from 1", Number(&SimSettings::unplugAtRequest, 1, 0xFFFFFFFF)}},
        {"stay-in-os", {false, "", Flag(&SimSettings::stayInOs)}},
        {"os-version",
         {true, "VERSION.BUILD, e.g. 109.400",
          [](SimSettings& s, const std::string& v) { return ParseVersion(v, &s.osVersion); }}},
        {"version-after",
         {true, "VERSION.BUILD, e.g. 109.400",
          [](SimSettings& s, const std::string& v) { return ParseVersion(v, &s.versionAfter); }}},
        {"busy", {false, "", Flag(&SimSettings::busy)}},
        {"no-ui", {false, "", Flag(&SimSettings::noUI)}},
        {"no-it", {false, "", Flag(&SimSettings::noIT)}},
        {"it-version", {true, "0 to 4", Number(&SimSettings::itVersion, 0, 4)}},
        {"ui-version", {true, "0 to 255", Number(&SimSettings::uiVersion, 0, 255)}},
        {"ui-records",
         {true, "up to 8 records F.S.T separated by ':', each value 0 to 255",
          [](SimSettings& s, const std::string& v) { return ParseRecords(v, &s.uiRecords); }}},
        {"ui-count", {true, "0 to 255", Number(&SimSettings::uiCount, 0, 255)}},
        {"half-written", {false, "", Flag(&SimSettings::halfWritten)}},
        {"no-flash", {false, "", Flag(&SimSettings::noFlash)}},
        {"sector-size", {true, "a number of bytes", Number(&SimSettings::sectorSize, 0, 0xFFFFFFFF)}},
        {"sector-count", {true, "a number of sectors", Number(&SimSettings::sectorCount, 0, 0xFFFFFFFF)}},
        {"buffer-size", {true, "a number of bytes", Number(&SimSettings::bufferSize, 0, 0xFFFFFFFF)}},
        {"instruments", {true, "1 to 8", Number(&SimSettings::instrumentCount, 1, SimSettings::kMaxInstruments)}},
        {"erase-ms", {true, "milliseconds", Number(&SimSettings::eraseMs, 0, 600000)}},
        {"write-kbps", {true, "kilobytes per second, 0 unlimited", Number(&SimSettings::writeKbps, 0, 0xFFFFFFFF)}},
        {"reboot-ms", {true, "milliseconds", Number(&SimSettings::rebootMs, 0, 600000)}},
        {"link-kbps", {true, "kilobytes per second, 0 unlimited", Number(&SimSettings::linkKbps, 0, 0xFFFFFFFF)}},
    };
    return kItems;
}

}  // namespace

// With the default identity, erasing all 32 sectors takes 32 * 40 = 1280 ms and writing the full 2
// MiB takes one second, link time aside.
SimSettings SimSettings::Realistic()
{
    SimSettings settings;
    settings.eraseMs = 40;
    settings.writeKbps = 2048;
    settings.rebootMs = 1500;
    return settings;
}

// Entries are applied on top of base from left to right, so a repeated name keeps its last value.
// For "erase-nak=3,busy" sector 3 is refused and the busy flag set.
SimSettingsResult ParseSimSettings(const std::string& text, const SimSettings& base)
{
    SimSettingsResult result;
    result.settings = base;
    if (text.empty()) {
        result.ok = true;
        return result;
    }
    for (const std::string& entry : Split(text, ',')) {
        const size_t equals = entry.find('=');
        // Without an equals sign, find gives npos and substr takes the whole entry. A second
        // equals sign stays in the value.
        const std::string name = entry.substr(0, equals);
        const auto item = Items().find(name);
        if (item == Items().end()) {
            result.error = name.empty() ? "empty fault in '" + text + "'" : "unknown fault '" + name + "'";
            return result;
        }
        // Compares whether a value is wanted with whether an equals sign is there. "busy=" is
        // refused here; "drop=" passes and fails in ParseNumber, while "ui-records=" is accepted
        // and empties the list.
        if (item->second.takesValue != (equals != std::string::npos)) {
            result.error = item->second.takesValue ? "fault '" + name + "' needs a value: " + item->second.valueHint
                                                   : "fault '" + name + "' takes no value";
            return result;
        }
        const std::string value = equals == std::string::npos ? "" : entry.substr(equals + 1);
        // On a refusal, entries before this one have already changed result.settings.
        if (!item->second.apply(result.settings, value)) {
            result.error = "bad value '" + value + "' for fault '" + name + "': expected " + item->second.valueHint;
            return result;
        }
    }
    result.ok = true;
    return result;
}

}  // namespace Sim
