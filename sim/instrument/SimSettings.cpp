/*
 * Reads fault text such as "erase-nak=3@2,instruments=2" into one SimSettings per instrument. The
 * text is split at commas into entries, the instrument count is settled first, then each other
 * entry is looked up in the table of items and checked, and only after that are values applied to
 * copies of the base settings. The first problem ends the parse with a message and ok left false.
 * ParseSimSettings runs the same path for callers that want exactly one instrument.
 */
#include "SimSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace Sim {

namespace {

// Keeps empty parts, so that callers can refuse them: "a,,b" gives three parts and "a," gives two.
// Empty text gives none.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    // getline reports no part after a final separator; without this, "109." would look like one
    // part and a trailing comma would pass unnoticed.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// Accepts plain decimal digits up to max, and leaves *value alone on failure. Signs, spaces and
// hexadecimal are refused.
bool ParseNumber(const std::string& text, uint32_t max, uint32_t* value)
{
    // Ten digits are enough for any uint32_t and cannot overflow the 64-bit parse, so the
    // comparison with max sees the true value: 4294967296 is refused, not wrapped to 0. Leading
    // zeros count towards the ten.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
    if (parsed > max)
        return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

// Reads "1.2.3:4.5.6" as two records. Empty text is valid and means an empty list. On failure the
// list may hold the records read so far, so it counts only when true is returned.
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
    return records->size() <= 8;
}

// "109.400" becomes the pair 109 and 400; it is not a decimal fraction, so "109.4" means build 4.
// Both halves are required.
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

// What one fault name means. apply stores the value in the settings and returns false if it cannot
// be read; valueHint then completes the message after "expected".
struct Item {
    bool takesValue;
    std::string valueHint;
    std::function<bool(SimSettings&, const std::string&)> apply;
};

// Field is a number or an optional one, set only when the item is given.
template <typename Field>
std::function<bool(SimSettings&, const std::string&)> Number(Field SimSettings::*field, uint32_t min, uint32_t max)
{
    // Captures by copy, because the returned function is kept in the table long after field, min
    // and max have gone out of scope.
    return [=](SimSettings& settings, const std::string& value) {
        uint32_t number = 0;
        if (!ParseNumber(value, max, &number) || number < min)
            return false;
        settings.*field = number;
        return true;
    };
}

// Can only switch a flag on, so a flag already set in the base settings cannot be cleared by the
// text. The value is ignored; CheckEntry has refused one by then.
std::function<bool(SimSettings&, const std::string&)> Flag(bool SimSettings::*field)
{
    return [=](SimSettings& settings, const std::string&) {
        settings.*field = true;
        return true;
    };
}

// The hints are written by hand beside the limits they describe, so a changed range needs both
// edited.
const std::map<std::string, Item>& Items()
{
    // Built once and never changed, so the Item pointers that entries keep stay valid.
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
        {"identify-fail", {false, "", Flag(&SimSettings::identifyFail)}},
        {"moved-port", {false, "", Flag(&SimSettings::movedPort)}},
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
        {"erase-ms", {true, "milliseconds", Number(&SimSettings::eraseMs, 0, 600000)}},
        {"write-kbps", {true, "kilobytes per second, 0 unlimited", Number(&SimSettings::writeKbps, 0, 0xFFFFFFFF)}},
        {"reboot-ms", {true, "milliseconds", Number(&SimSettings::rebootMs, 0, 600000)}},
        {"link-kbps", {true, "kilobytes per second, 0 unlimited", Number(&SimSettings::linkKbps, 0, 0xFFFFFFFF)}},
    };
    return kItems;
}

// Kept out of Items() because it sets the size of the bus, not a field of one instrument's
// settings.
constexpr const char* kInstrumentsItem = "instruments";

std::string InstrumentCountHint()
{
    return "1 to " + std::to_string(SimBusSettings::kMaxInstruments);
}

// One item of the text as written: NAME or NAME=VALUE, either followed by @K.
struct Entry {
    std::string name;
    bool hasValue = false;
    std::string value;
    bool hasTarget = false;
    std::string target;  // what follows '@'
    // Known once checked: what the name means, and the instrument K (from 1)
    // the item is for; 0 for every instrument.
    const Item* item = nullptr;
    uint32_t instrument = 0;
};

// Only takes the text apart; nothing is checked here. "erase-nak=3@2" gives name erase-nak, value
// 3 and target 2.
Entry ReadEntry(const std::string& text)
{
    Entry entry;
    // The target is cut off before '=' is looked for, so "erase-nak@2=3" has the target "2=3",
    // which CheckEntry refuses as a number.
    const size_t at = text.find('@');
    entry.hasTarget = at != std::string::npos;
    entry.target = entry.hasTarget ? text.substr(at + 1) : "";
    const std::string item = text.substr(0, at);
    const size_t equals = item.find('=');
    entry.name = item.substr(0, equals);
    entry.hasValue = equals != std::string::npos;
    entry.value = entry.hasValue ? item.substr(equals + 1) : "";
    return entry;
}

// How many instruments the bus has: instruments=N wherever it stands, 1
// without it. Read first, since every @K is checked against it.
bool ReadInstrumentCount(const std::vector<Entry>& entries, uint32_t* count, std::string* error)
{
    const std::string hint = InstrumentCountHint();
    bool seen = false;
    for (const Entry& entry : entries) {
        if (entry.name != kInstrumentsItem)
            continue;
        std::string problem;
        // Only the first problem is reported. The last test also writes *count, and its lower
        // bound refuses instruments=0, which ParseNumber lets through.
        if (entry.hasTarget)
            problem = "fault 'instruments' is for the whole bus and takes no '@" + entry.target + "'";
        else if (!entry.hasValue)
            problem = "fault 'instruments' needs a value: " + hint;
        else if (seen)
            problem = "fault 'instruments' given twice";
        else if (!ParseNumber(entry.value, SimBusSettings::kMaxInstruments, count) || *count < 1)
            problem = "bad value '" + entry.value + "' for fault 'instruments': expected " + hint;
        if (!problem.empty()) {
            *error = problem;
            return false;
        }
        seen = true;
    }
    return true;
}

// Finds what the entry's name means and which instrument it is for.
bool CheckEntry(const std::string& text, uint32_t count, Entry* entry, std::string* error)
{
    const auto item = Items().find(entry->name);
    if (item == Items().end()) {
        *error = entry->name.empty() ? "empty fault in '" + text + "'" : "unknown fault '" + entry->name + "'";
        return false;
    }
    entry->item = &item->second;
    // The count is the upper limit: with instruments=2, @2 is accepted and @0 or @3 refused.
    // Without a target, instrument stays 0.
    if (entry->hasTarget && (!ParseNumber(entry->target, count, &entry->instrument) || entry->instrument < 1)) {
        *error = "bad instrument '@" + entry->target + "' for fault '" + entry->name + "': expected @1" +
                 (count > 1 ? " to @" + std::to_string(count) : "") + " (instruments=" + std::to_string(count) + ")";
        return false;
    }
    if (entry->item->takesValue != entry->hasValue) {
        *error = entry->item->takesValue ? "fault '" + entry->name + "' needs a value: " + entry->item->valueHint
                                         : "fault '" + entry->name + "' takes no value";
        return false;
    }
    return true;
}

}  // namespace

// Sets only these three timings; all other settings keep their defaults.
SimSettings SimSettings::Realistic()
{
    SimSettings settings;
    settings.eraseMs = 40;
    settings.writeKbps = 2048;
    settings.rebootMs = 1500;
    return settings;
}

SimBusSettingsResult ParseSimBusSettings(const std::string& text, const SimSettings& base)
{
    SimBusSettingsResult result;
    std::vector<Entry> entries;
    if (!text.empty())
        for (const std::string& part : Split(text, ','))
            entries.push_back(ReadEntry(part));
    uint32_t count = 1;
    if (!ReadInstrumentCount(entries, &count, &result.error))
        return result;
    // Keyed by name and instrument: "busy,busy@2" is allowed, as the general and the specific
    // entry differ, while "busy@2,busy@2" is a duplicate.
    std::set<std::pair<std::string, uint32_t>> given;
    for (Entry& entry : entries) {
        if (entry.name == kInstrumentsItem)
            continue;
        if (!CheckEntry(text, count, &entry, &result.error))
            return result;
        if (!given.emplace(entry.name, entry.instrument).second) {
            result.error = "fault '" + entry.name + "' given twice" +
                           (entry.instrument ? " for instrument " + std::to_string(entry.instrument) : "");
            return result;
        }
    }
    // What is given for one instrument wins over what is given for every
    // one, wherever either stands in the text.
    std::stable_partition(entries.begin(), entries.end(), [](const Entry& entry) { return entry.instrument == 0; });
    // Every instrument starts from its own copy of base, so an item for one leaves the others as
    // they were.
    result.bus.instruments.assign(count, base);
    for (const Entry& entry : entries) {
        // This entry never went through CheckEntry, so its item pointer is still null and must not
        // be followed.
        if (entry.name == kInstrumentsItem)
            continue;
        // With "erase-nak=3@2,erase-nak=5,instruments=2" the 5 is applied to both instruments
        // first, then the 3 to number 2 alone, leaving 5 and 3. Numbers start at 1, the vector's
        // indexes at 0.
        for (uint32_t number = 1; number <= count; ++number) {
            if ((entry.instrument == 0 || entry.instrument == number) &&
                !entry.item->apply(result.bus.instruments[number - 1], entry.value)) {
                result.error =
                    "bad value '" + entry.value + "' for fault '" + entry.name + "': expected " + entry.item->valueHint;
                return result;
            }
        }
    }
    result.ok = true;
    return result;
}

// Lists the names in the map's alphabetical order, with an empty hint for those that take no
// value, and adds 'instruments' last since the table lacks it.
std::vector<SimFaultItem> SimFaultItems()
{
    std::vector<SimFaultItem> items;
    for (const auto& [name, item] : Items())
        items.push_back({name, item.takesValue ? item.valueHint : ""});
    items.push_back({kInstrumentsItem, InstrumentCountHint()});
    return items;
}

SimSettingsResult ParseSimSettings(const std::string& text, const SimSettings& base)
{
    SimSettingsResult result;
    const SimBusSettingsResult bus = ParseSimBusSettings(text, base);
    if (!bus.ok) {
        result.error = bus.error;
        return result;
    }
    // "instruments=1" and a target of @1 are therefore still accepted here.
    if (bus.bus.instruments.size() != 1) {
        result.error = "fault '" + std::string(kInstrumentsItem) + "' plugs in " +
                       std::to_string(bus.bus.instruments.size()) + " instruments where one is wanted";
        return result;
    }
    result.settings = bus.bus.instruments.front();
    result.ok = true;
    return result;
}

}  // namespace Sim
