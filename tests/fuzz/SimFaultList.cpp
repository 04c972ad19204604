/*
 * Turns the settings of a simulated bus into one comma-separated text: the instrument count first,
 * then the items in which each instrument departs from a common base. CItems compares one field at
 * a time through a pointer to member and collects the items as text. InstrumentItems pairs the
 * item names with the fields, and SimFaultList adds the instrument's number to each item and joins
 * them.
 */
#include "SimFaultList.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace FuzzTest {

namespace {

// The items of one instrument that differ from base, without their @K.
class CItems {
public:
    CItems(const Sim::SimSettings& settings, const Sim::SimSettings& base) : settings(settings), base(base) {}

    // A flag's item is a bare name with no value, so it is written only when the flag is on and
    // base has it off; off over an on base gives no item.
    void Flag(const char* name, bool Sim::SimSettings::*field)
    {
        if (settings.*field != base.*field && settings.*field)
            items.emplace_back(name);
    }

    // Zero is written like any other number: 0 over a base of 5 gives "NAME=0".
    template <typename Number>
    void Value(const char* name, Number Sim::SimSettings::*field)
    {
        if (settings.*field != base.*field)
            items.push_back(std::string(name) + "=" + std::to_string(settings.*field));
    }

    // The second test keeps an empty optional from being dereferenced: empty over a set base
    // differs, but gives no item.
    template <typename Number>
    void Optional(const char* name, std::optional<Number> Sim::SimSettings::*field)
    {
        if (settings.*field != base.*field && settings.*field)
            items.push_back(std::string(name) + "=" + std::to_string(*(settings.*field)));
    }

    void Version(const char* name, std::optional<std::pair<uint16_t, uint16_t>> Sim::SimSettings::*field)
    {
        // The pair {108, 362} becomes "NAME=108.362".
        if (settings.*field != base.*field && settings.*field)
            items.push_back(std::string(name) + "=" + std::to_string((settings.*field)->first) + "." +
                            std::to_string((settings.*field)->second));
    }

    void Records()
    {
        const auto same = [](const Sim::SimDisplayRecord& a, const Sim::SimDisplayRecord& b) {
            return a.first == b.first && a.second == b.second && a.third == b.third;
        };
        // The four-iterator form also finds lists of different lengths unequal, without reading
        // past the shorter one.
        if (std::equal(settings.uiRecords.begin(), settings.uiRecords.end(), base.uiRecords.begin(),
                       base.uiRecords.end(), same))
            return;
        // One changed record writes the whole list: {1,2,3} and {4,5,6} give
        // "ui-records=1.2.3:4.5.6", and an empty list over a filled base gives "ui-records=".
        std::string value;
        for (const Sim::SimDisplayRecord& record : settings.uiRecords)
            value += (value.empty() ? "" : ":") + std::to_string(record.first) + "." + std::to_string(record.second) +
                     "." + std::to_string(record.third);
        items.push_back("ui-records=" + value);
    }

    const std::vector<std::string>& Items() const { return items; }

private:
    // Held by reference, so both settings must outlive this object.
    const Sim::SimSettings& settings;
    const Sim::SimSettings& base;
    std::vector<std::string> items;
};

std::vector<std::string> InstrumentItems(const Sim::SimSettings& settings, const Sim::SimSettings& base)
{
    using S = Sim::SimSettings;
    CItems items(settings, base);
    items.Optional("erase-nak", &S::eraseNakSector);
    items.Flag("xfr-begin-nak", &S::xfrBeginNak);
    items.Value("xfr-data-nak", &S::xfrDataNak);
    items.Flag("xfr-end-nak", &S::xfrEndNak);
    items.Flag("ui-begin-nak", &S::uiBeginNak);
    items.Flag("ui-end-nak", &S::uiEndNak);
    items.Value("drop", &S::dropRequest);
    items.Value("crc", &S::corruptReply);
    items.Value("unplug", &S::unplugAtRequest);
    items.Flag("stay-in-os", &S::stayInOs);
    items.Version("os-version", &S::osVersion);
    items.Version("version-after", &S::versionAfter);
    items.Flag("busy", &S::busy);
    items.Flag("no-ui", &S::noUI);
    items.Flag("no-it", &S::noIT);
    items.Value("ui-version", &S::uiVersion);
    items.Value("it-version", &S::itVersion);
    items.Records();
    items.Optional("ui-count", &S::uiCount);
    items.Flag("half-written", &S::halfWritten);
    items.Flag("no-flash", &S::noFlash);
    items.Optional("sector-size", &S::sectorSize);
    items.Optional("sector-count", &S::sectorCount);
    items.Optional("buffer-size", &S::bufferSize);
    items.Value("erase-ms", &S::eraseMs);
    items.Value("write-kbps", &S::writeKbps);
    items.Value("reboot-ms", &S::rebootMs);
    items.Value("link-kbps", &S::linkKbps);
    return items.Items();
}

}  // namespace

std::string SimFaultList(const Sim::SimBusSettings& bus, const Sim::SimSettings& base)
{
    // The count stands first because an instrument equal to base adds no items. Two instruments,
    // the second with dropRequest 3 over a base of 0, give "instruments=2,drop=3@2": the index
    // counts from 0, the suffix from 1.
    std::string text = "instruments=" + std::to_string(bus.instruments.size());
    for (size_t k = 0; k < bus.instruments.size(); ++k)
        for (const std::string& item : InstrumentItems(bus.instruments[k], base))
            text += "," + item + "@" + std::to_string(k + 1);
    return text;
}

}  // namespace FuzzTest
