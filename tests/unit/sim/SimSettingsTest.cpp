#include "sim/instrument/SimSettings.h"
#include "tests/support/SimSettingsText.h"

#include <gtest/gtest.h>

#include <sstream>

using Sim::ParseSimBusSettings;
using Sim::ParseSimSettings;
using Sim::SimSettings;
using TestSupport::SimSettingsText;

namespace {

// Every item of one instrument, each away from its default.
constexpr const char* kEveryItem =
    "erase-nak=3,xfr-begin-nak,xfr-data-nak=2,xfr-end-nak,ui-begin-nak,ui-end-nak,drop=4,crc=5,"
    "unplug=6,stay-in-os,version-after=109.400,busy,identify-fail,no-ui,no-it,it-version=2,ui-version=3,ui-records=1.2."
    "3:0.1.0,"
    "erase-ms=7,write-kbps=8,reboot-ms=9,link-kbps=10,ui-count=12,half-written,sector-size=0,"
    "sector-count=4294967295,buffer-size=70000,no-flash,os-version=108.362,moved-port";

// Each item of text followed by suffix.
std::string EachItemWith(const std::string& text, const std::string& suffix)
{
    std::istringstream items(text);
    std::string item;
    std::string joined;
    while (std::getline(items, item, ','))
        joined += (joined.empty() ? "" : ",") + item + suffix;
    return joined;
}

// count one-instrument texts, empty but for the instruments (from 1) given.
std::vector<std::string> Only(size_t count, const std::vector<std::pair<size_t, std::string>>& given)
{
    std::vector<std::string> texts(count);
    for (const auto& [number, text] : given)
        texts.at(number - 1) = text;
    return texts;
}

TEST(SimSettings, EveryItemParses)
{
    const auto result = ParseSimSettings(kEveryItem);
    ASSERT_TRUE(result.ok) << result.error;
    const SimSettings& s = result.settings;
    EXPECT_EQ(3u, s.eraseNakSector.value());
    EXPECT_TRUE(s.xfrBeginNak && s.xfrEndNak && s.uiBeginNak && s.uiEndNak);
    EXPECT_EQ(2u, s.xfrDataNak);
    EXPECT_EQ(4u, s.dropRequest);
    EXPECT_EQ(5u, s.corruptReply);
    EXPECT_EQ(6u, s.unplugAtRequest);
    EXPECT_TRUE(s.stayInOs && s.busy && s.identifyFail && s.noUI && s.noIT && s.movedPort);
    EXPECT_EQ(3u, s.uiVersion);
    EXPECT_EQ(std::make_pair(uint16_t{109}, uint16_t{400}), s.versionAfter.value());
    EXPECT_EQ(2u, s.itVersion);
    ASSERT_EQ(2u, s.uiRecords.size());
    EXPECT_EQ(3u, s.uiRecords[0].third);
    EXPECT_EQ(1u, s.uiRecords[1].second);
    EXPECT_EQ(7u, s.eraseMs);
    EXPECT_EQ(8u, s.writeKbps);
    EXPECT_EQ(9u, s.rebootMs);
    EXPECT_EQ(10u, s.linkKbps);
    EXPECT_EQ(12u, s.uiCount.value());
    EXPECT_TRUE(s.halfWritten && s.noFlash);
    EXPECT_EQ(0u, s.sectorSize.value());
    EXPECT_EQ(0xFFFFFFFFu, s.sectorCount.value());
    EXPECT_EQ(70000u, s.bufferSize.value());
    EXPECT_EQ(std::make_pair(uint16_t{108}, uint16_t{362}), s.osVersion.value());
}

TEST(SimSettings, EmptyTextKeepsTheBaseAndItemsOverrideIt)
{
    const SimSettings realistic = SimSettings::Realistic();
    // Empty text means no items and parses, while the empty item after the comma in "busy," is an
    // error.
    EXPECT_EQ(realistic.rebootMs, ParseSimSettings("", realistic).settings.rebootMs);
    // An empty value is allowed for ui-records and means a list without records, whereas a bare
    // "erase-nak" is refused.
    const auto result = ParseSimSettings("reboot-ms=0,ui-records=", realistic);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(0u, result.settings.rebootMs);
    EXPECT_EQ(realistic.eraseMs, result.settings.eraseMs);
    EXPECT_TRUE(result.settings.uiRecords.empty());
}

// Each instrument of the bus gets exactly the items given for every
// instrument and for it alone, whatever their order: its settings are those
// of the one-instrument text expected for it.
TEST(SimSettings, EachInstrumentOfTheBusGetsItsOwnSettings)
{
    struct Case {
        std::string text;
        SimSettings base;
        std::vector<std::string> expected;  // one-instrument texts, instrument 1 first
    };
    const std::string everyItem = kEveryItem;
    const Case cases[] = {
        {"", {}, {""}},
        {"instruments=3", {}, {"", "", ""}},
        {"unplug=40@2,instruments=3", {}, {"", "unplug=40", ""}},
        {"instruments=3,unplug=40@2", {}, {"", "unplug=40", ""}},
        // One up to date with the image, one older, one newer.
        {"instruments=3,os-version=108.362@1,os-version=109.400@3",
         {},
         {"os-version=108.362", "", "os-version=109.400"}},
        {"erase-ms=5,instruments=2,busy@1,stay-in-os@2", {}, {"erase-ms=5,busy", "erase-ms=5,stay-in-os"}},
        // Given for one, in the place of what is given for every one, before or after it.
        {"crc=7@2,crc=3,instruments=3", {}, {"crc=3", "crc=7", "crc=3"}},
        {"crc=3,instruments=3,crc=7@2", {}, {"crc=3", "crc=7", "crc=3"}},
        {"ui-records=1.2.3@2,instruments=2,ui-records=", {}, {"ui-records=", "ui-records=1.2.3"}},
        {"drop=2@1", {}, {"drop=2"}},
        {"instruments=2,reboot-ms=0@2",
         SimSettings::Realistic(),
         {"erase-ms=40,write-kbps=2048,reboot-ms=1500", "erase-ms=40,write-kbps=2048,reboot-ms=0"}},
        {"instruments=3," + EachItemWith(everyItem, "@2"), {}, {"", everyItem, ""}},
        {"instruments=8,drop=9@8", {}, {"", "", "", "", "", "", "", "drop=9"}},
        {"instruments=20,crc=3@10,drop=9@20", {}, Only(20, {{10, "crc=3"}, {20, "drop=9"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = ParseSimBusSettings(c.text, c.base);
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(c.expected.size(), result.bus.instruments.size());
        for (size_t index = 0; index < c.expected.size(); ++index) {
            const auto expected = ParseSimSettings(c.expected[index]);
            ASSERT_TRUE(expected.ok) << expected.error;
            EXPECT_EQ(SimSettingsText(expected.settings), SimSettingsText(result.bus.instruments[index]))
                << "instrument " << index + 1;
        }
    }
}

TEST(SimSettings, OneInstrumentsSettingsRefuseABusOfMore)
{
    const auto one = ParseSimSettings("instruments=1,busy@1");
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_TRUE(one.settings.busy);
    const auto more = ParseSimSettings("instruments=2");
    EXPECT_FALSE(more.ok);
    EXPECT_EQ("fault 'instruments' plugs in 2 instruments where one is wanted", more.error);
}

TEST(SimSettings, ErrorsNameTheOffendingItem)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bogus", "unknown fault 'bogus'"},
        {"erase-nak", "fault 'erase-nak' needs a value: a sector number"},
        {"busy=1", "fault 'busy' takes no value"},
        {"erase-nak=x", "bad value 'x' for fault 'erase-nak': expected a sector number"},
        {"erase-nak=-1", "bad value '-1' for fault 'erase-nak': expected a sector number"},
        {"xfr-data-nak=0", "bad value '0' for fault 'xfr-data-nak': expected a chunk number from 1"},
        {"it-version=5", "bad value '5' for fault 'it-version': expected 0 to 4"},
        {"version-after=109", "bad value '109' for fault 'version-after': expected VERSION.BUILD, e.g. 109.400"},
        {"ui-records=1.2",
         "bad value '1.2' for fault 'ui-records': expected up to 8 records F.S.T separated by ':', "
         "each value 0 to 255"},
        {"ui-records=0.0.256",
         "bad value '0.0.256' for fault 'ui-records': expected up to 8 records F.S.T "
         "separated by ':', each value 0 to 255"},
        {"drop=99999999999", "bad value '99999999999' for fault 'drop': expected a request number from 1"},
        {"ui-count=256", "bad value '256' for fault 'ui-count': expected 0 to 255"},
        {"os-version=1.2.3", "bad value '1.2.3' for fault 'os-version': expected VERSION.BUILD, e.g. 109.400"},
        {"instruments=0", "bad value '0' for fault 'instruments': expected 1 to 32"},
        {"instruments=33", "bad value '33' for fault 'instruments': expected 1 to 32"},
        {"busy,,no-ui", "empty fault in 'busy,,no-ui'"},
        {"busy,", "empty fault in 'busy,'"},
        {"instruments", "fault 'instruments' needs a value: 1 to 32"},
        {"instruments=2,instruments=2", "fault 'instruments' given twice"},
        {"instruments=2@1", "fault 'instruments' is for the whole bus and takes no '@1'"},
        {"busy,busy", "fault 'busy' given twice"},
        {"unplug=40@2,instruments=2,unplug=30@2", "fault 'unplug' given twice for instrument 2"},
        {"unplug=40@0,instruments=3", "bad instrument '@0' for fault 'unplug': expected @1 to @3 (instruments=3)"},
        {"unplug=40@4,instruments=3", "bad instrument '@4' for fault 'unplug': expected @1 to @3 (instruments=3)"},
        {"instruments=3,unplug=40@4", "bad instrument '@4' for fault 'unplug': expected @1 to @3 (instruments=3)"},
        {"unplug=40@2", "bad instrument '@2' for fault 'unplug': expected @1 (instruments=1)"},
        {"busy@", "bad instrument '@' for fault 'busy': expected @1 (instruments=1)"},
        {"busy@x", "bad instrument '@x' for fault 'busy': expected @1 (instruments=1)"},
        {"busy@-1", "bad instrument '@-1' for fault 'busy': expected @1 (instruments=1)"},
        {"busy@+1", "bad instrument '@+1' for fault 'busy': expected @1 (instruments=1)"},
        {"busy@ 1", "bad instrument '@ 1' for fault 'busy': expected @1 (instruments=1)"},
        {"busy@1@1", "bad instrument '@1@1' for fault 'busy': expected @1 (instruments=1)"},
        {"busy@99999999999", "bad instrument '@99999999999' for fault 'busy': expected @1 (instruments=1)"},
        {"instruments=2,unplug@2=40", "bad instrument '@2=40' for fault 'unplug': expected @1 to @2 (instruments=2)"},
        {"instruments=2,unplug@2", "fault 'unplug' needs a value: a request number from 1"},
        {"instruments=2,busy=@2", "fault 'busy' takes no value"},
        {"instruments=2,unplug=x@2", "bad value 'x' for fault 'unplug': expected a request number from 1"},
        {"bogus@2", "unknown fault 'bogus'"},
        {"@2", "empty fault in '@2'"},
    };
    for (const auto& [text, error] : cases) {
        const auto bus = ParseSimBusSettings(text);
        EXPECT_FALSE(bus.ok) << text;
        EXPECT_EQ(error, bus.error) << text;
        EXPECT_EQ(error, ParseSimSettings(text).error) << "one instrument: " << text;
    }
}

TEST(SimSettings, NineDisplayRecordsAreTooMany)
{
    // Nine records against eight: the pair pins the limit from both sides.
    EXPECT_FALSE(ParseSimSettings("ui-records=0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0").ok);
    EXPECT_TRUE(ParseSimSettings("ui-records=0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0").ok);
}

}  // namespace
