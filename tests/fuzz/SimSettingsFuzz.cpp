// Arbitrary bytes as the --simulate fault list, parsed over both bases the
// program and the tests use. What it promises, besides not crashing:
// - a parse either succeeds or names its error, never both;
// - every accepted value is inside the bounds the list documents;
// - written back as a fault list and parsed again, the settings are the same;
// - the order of the items does not matter: the items reversed give the same
//   settings, or an error again;
// - the single-instrument parse agrees with the bus parse.
#include "FuzzInput.h"
#include "SimFaultList.h"

#include "tests/support/SimSettingsText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using FuzzTest::Require;
using Sim::SimBusSettings;
using Sim::SimSettings;

std::vector<std::string> BusText(const SimBusSettings& bus)
{
    std::vector<std::string> texts;
    for (const SimSettings& settings : bus.instruments)
        texts.push_back(TestSupport::SimSettingsText(settings));
    return texts;
}

void RequireInBounds(const SimSettings& s)
{
    Require(s.itVersion <= 4, "it-version is 0 to 4");
    Require(s.uiVersion <= 255, "ui-version is 0 to 255");
    Require(s.uiRecords.size() <= 8, "at most 8 display records");
    for (const Sim::SimDisplayRecord& record : s.uiRecords)
        Require(record.first <= 255 && record.second <= 255 && record.third <= 255, "a record's values are bytes");
    Require(!s.uiCount || *s.uiCount <= 255, "ui-count is 0 to 255");
    Require(s.eraseMs <= 600000 && s.rebootMs <= 600000, "erase-ms and reboot-ms are at most 600000");
}

// The items of text in reverse order.
std::string Reversed(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    std::istringstream stream(text);
    while (std::getline(stream, item, ','))
        items.push_back(item);
    if (!text.empty() && text.back() == ',')
        items.emplace_back();
    std::reverse(items.begin(), items.end());
    std::string reversed;
    for (size_t i = 0; i < items.size(); ++i)
        reversed += (i ? "," : "") + items[i];
    return reversed;
}

void Check(const std::string& text, const SimSettings& base)
{
    const Sim::SimBusSettingsResult parsed = Sim::ParseSimBusSettings(text, base);
    Require(parsed.ok == parsed.error.empty(), "a parse succeeds or names its error");
    const Sim::SimSettingsResult single = Sim::ParseSimSettings(text, base);
    Require(single.ok == (parsed.ok && parsed.bus.instruments.size() == 1),
            "one instrument's parse takes what the bus parse takes for one");
    const Sim::SimBusSettingsResult reversed = Sim::ParseSimBusSettings(Reversed(text), base);
    Require(reversed.ok == parsed.ok, "the order of the items does not decide whether they are taken");
    if (!parsed.ok)
        return;
    Require(!parsed.bus.instruments.empty() && parsed.bus.instruments.size() <= SimBusSettings::kMaxInstruments,
            "1 to 8 instruments");
    for (const SimSettings& settings : parsed.bus.instruments)
        RequireInBounds(settings);
    if (single.ok)
        Require(TestSupport::SimSettingsText(single.settings) == BusText(parsed.bus).front(),
                "one instrument's settings are the bus's");
    Require(BusText(reversed.bus) == BusText(parsed.bus), "the order of the items does not change the settings");
    const std::string written = FuzzTest::SimFaultList(parsed.bus, base);
    const Sim::SimBusSettingsResult again = Sim::ParseSimBusSettings(written, base);
    if (!again.ok)
        std::fprintf(stderr, "written back: %s\nrefused: %s\n", written.c_str(), again.error.c_str());
    Require(again.ok, "the settings written back are taken");
    Require(BusText(again.bus) == BusText(parsed.bus), "the settings written back are the same settings");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check(text, SimSettings{});
    Check(text, SimSettings::Realistic());
    return 0;
}
