/*
 * Feeds item lists to ParseSimSettings and checks the three parts of what it returns: ok, the
 * error text and the settings. A list is items separated by commas, either a bare name or
 * name=value, laid over a base that the caller may pass in. The tests cover the accepted forms,
 * how items combine with the base, the exact error wording and the limit on display records.
 */
#include "sim/instrument/SimSettings.h"

#include <gtest/gtest.h>

using Sim::ParseSimSettings;
using Sim::SimSettings;

namespace {

TEST(SimSettings, EveryItemParses)
{
    // The adjacent literals join into one text, so the comma that closes a piece is needed.
    // Without it "crc=5" and "unplug=6" would run together as one item with a bad value.
    const auto result = ParseSimSettings(
        "erase-nak=3,xfr-begin-nak,xfr-data-nak=2,xfr-end-nak,ui-begin-nak,ui-end-nak,drop=4,crc=5,"
        "unplug=6,stay-in-os,version-after=109.400,busy,no-ui,no-it,it-version=2,ui-version=3,ui-records=1.2.3:0.1.0,"
        "erase-ms=7,write-kbps=8,reboot-ms=9,link-kbps=10,ui-count=12,half-written,sector-size=0,"
        "sector-count=4294967295,buffer-size=70000,no-flash,os-version=108.362,instruments=2");
    // Stops the test on a parse error, because value() below throws on an optional that was not
    // set.
    ASSERT_TRUE(result.ok) << result.error;
    const SimSettings& s = result.settings;
    EXPECT_EQ(3u, s.eraseNakSector.value());
    EXPECT_TRUE(s.xfrBeginNak && s.xfrEndNak && s.uiBeginNak && s.uiEndNak);
    EXPECT_EQ(2u, s.xfrDataNak);
    EXPECT_EQ(4u, s.dropRequest);
    EXPECT_EQ(5u, s.corruptReply);
    EXPECT_EQ(6u, s.unplugAtRequest);
    EXPECT_TRUE(s.stayInOs && s.busy && s.noUI && s.noIT);
    EXPECT_EQ(3u, s.uiVersion);
    // "109.400" is split at the point into two 16-bit numbers, 109 and 400, and is not read as a
    // decimal fraction.
    EXPECT_EQ(std::make_pair(uint16_t{109}, uint16_t{400}), s.versionAfter.value());
    EXPECT_EQ(2u, s.itVersion);
    // Guards the indexing below. "1.2.3:0.1.0" gives two records, so the third value of record 0
    // is 3 and the second value of record 1 is 1.
    ASSERT_EQ(2u, s.uiRecords.size());
    EXPECT_EQ(3u, s.uiRecords[0].third);
    EXPECT_EQ(1u, s.uiRecords[1].second);
    EXPECT_EQ(7u, s.eraseMs);
    EXPECT_EQ(8u, s.writeKbps);
    EXPECT_EQ(9u, s.rebootMs);
    EXPECT_EQ(10u, s.linkKbps);
    EXPECT_EQ(12u, s.uiCount.value());
    EXPECT_TRUE(s.halfWritten && s.noFlash);
    // An explicit 0 must arrive as a set optional holding 0, which differs from an item that was
    // not given.
    EXPECT_EQ(0u, s.sectorSize.value());
    // 4294967295 is the largest 32-bit value and must be taken without overflow.
    EXPECT_EQ(0xFFFFFFFFu, s.sectorCount.value());
    // 70000 is above 65535, so a 16-bit field would cut it to 4464.
    EXPECT_EQ(70000u, s.bufferSize.value());
    EXPECT_EQ(std::make_pair(uint16_t{108}, uint16_t{362}), s.osVersion.value());
    EXPECT_EQ(2u, s.instrumentCount);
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

TEST(SimSettings, ErrorsNameTheOffendingItem)
{
    // Pairs of input and full message. The texts are compared exactly, so rewording a message in
    // the parser means changing it here too.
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
        {"instruments=0", "bad value '0' for fault 'instruments': expected 1 to 8"},
        {"instruments=9", "bad value '9' for fault 'instruments': expected 1 to 8"},
        {"busy,,no-ui", "empty fault in 'busy,,no-ui'"},
        {"busy,", "empty fault in 'busy,'"},
    };
    for (const auto& [text, error] : cases) {
        const auto result = ParseSimSettings(text);
        EXPECT_FALSE(result.ok) << text;
        EXPECT_EQ(error, result.error) << text;
    }
}

TEST(SimSettings, NineDisplayRecordsAreTooMany)
{
    // Nine records against eight: the pair pins the limit from both sides.
    EXPECT_FALSE(ParseSimSettings("ui-records=0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0").ok);
    EXPECT_TRUE(ParseSimSettings("ui-records=0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0:0.0.0").ok);
}

}  // namespace
