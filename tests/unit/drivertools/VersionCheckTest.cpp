/*
 * Checks VersionCheck, which compares the newest installed copy of a driver with a packaged date,
 * and InfLineSearch, which finds matching lines in stored INF files. Each test fills a
 * DriverToolsWorld store with INF files, runs the check or search, and compares the return code
 * with the log. Broken dates, files or stores must give kFailure and not pass for an old or absent
 * driver.
 */
#include "DriverToolsWorld.h"
#include "drivertools/DriverResults.h"
#include "drivertools/InfLineSearch.h"

#include <gtest/gtest.h>

using namespace Dromund::DriverTools;

namespace {

TEST(VersionCheck, NoInstalledDriverIsOlderThanAnyPackagedOne)
{
    DriverToolsWorld world;
    // With nothing installed, 01-01-1900 stands in as the installed date, so a real packaged date
    // is newer. Input is month/day/year but the log shows day-month-year: 04/09/2024 becomes
    // 09-04-2024.
    EXPECT_EQ(kInstalledOlder, world.tools.VersionCheck(WinUSBGeneration(), L"04/09/2024"));
    EXPECT_EQ(
        (std::vector<std::string>{"Installed version of korvelwinusb.inf: 01-01-1900, Packaged version: 09-04-2024\n"}),
        world.lines);
}

TEST(VersionCheck, TheNewestInstalledCopyIsComparedWithThePackagedDate)
{
    // An installed date equal to or later than the packaged one counts as current. The last two
    // rows put the newest copy in oem2.inf and then in oem1.inf, so taking simply the first or
    // last file found would fail one of them.
    const struct {
        std::vector<std::string> installedDates;  // oem1.inf, oem2.inf, ...
        const wchar_t* packaged;
        int expected;
        const char* installedShown;
    } cases[] = {
        {{"04/09/2024"}, L"04/09/2024", kInstalledCurrent, "09-04-2024"},
        {{"01/15/2020"}, L"04/09/2024", kInstalledOlder, "15-01-2020"},
        {{"01/15/2020", "04/09/2024"}, L"05/01/2023", kInstalledCurrent, "09-04-2024"},
        {{"04/09/2024", "01/15/2020"}, L"05/01/2025", kInstalledOlder, "09-04-2024"},
    };
    for (const auto& test : cases) {
        DriverToolsWorld world;
        for (size_t i = 0; i < test.installedDates.size(); ++i)
            world.Install("oem" + std::to_string(i + 1) + ".inf", "korvelwinusb.inf",
                          WinUSBInf(test.installedDates[i]));
        EXPECT_EQ(test.expected, world.tools.VersionCheck(WinUSBGeneration(), test.packaged));
        ASSERT_FALSE(world.lines.empty());
        // The comma after the date pins the match to the installed version, since the packaged
        // date ends the line. This matters in the first row, where both dates are equal.
        EXPECT_NE(std::string::npos, world.lines.back().find(std::string(": ") + test.installedShown + ","))
            << world.lines.back();
    }
}

TEST(VersionCheck, FilesOfOtherPackagesAreSkipped)
{
    DriverToolsWorld world;
    // The original name is compared case-sensitively. The three files dated 2030 would each turn
    // the result into kInstalledCurrent if they were counted.
    world.Install("oem1.inf", "KorvelWinUSB.inf", WinUSBInf("01/01/2030"));
    world.Install("oem2.inf", "korvelwinusb.inf", WinUSBInf("01/01/2030", {}, false));
    world.Install("oem3.inf", "korvelcd.inf", WinUSBInf("01/01/2030"));
    world.Install("machine.inf", "korvelwinusb.inf", "[Broken\n");  // opening it would fail the check
    world.Install("oem12.inf", "korvelwinusb.inf", WinUSBInf("02/03/2021"));

    EXPECT_EQ(kInstalledOlder, world.tools.VersionCheck(WinUSBGeneration(), L"04/09/2024"));
    // Only oem2.inf leaves a message: its name matches, so it is searched for the identifier,
    // while oem1.inf and oem3.inf are dropped by name without a word.
    EXPECT_EQ(
        (std::vector<std::string>{"Identifier " + WinUSBGuid() + " not found in INF file oem2.inf\n",
                                  "Installed version of korvelwinusb.inf: 03-02-2021, Packaged version: 09-04-2024\n"}),
        world.lines);
}

TEST(VersionCheck, UnreadableDatesFail)
{
    {
        DriverToolsWorld world;
        EXPECT_EQ(kFailure, world.tools.VersionCheck(WinUSBGeneration(), L""));
        // The two spaces in a row surround the empty date.
        EXPECT_TRUE(world.Logged("Unable to format wstring  to date time\n"));
    }
    {
        DriverToolsWorld world;
        world.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("2024-04-09"));
        EXPECT_EQ(kFailure, world.tools.VersionCheck(WinUSBGeneration(), L"04/09/2024"));
        // The message quotes the whole DriverVer value, including the version after the comma.
        EXPECT_TRUE(world.Logged("Unable to format wstring 2024-04-09,4.4.0.0 to date time\n"));
    }
    // Covers days missing from the calendar (2023 is no leap year), months 0 and 13, missing
    // parts, years without exactly four digits, a three-digit month and a leading space.
    for (const wchar_t* packaged : {L"02/30/2023", L"02/29/2023", L"04/31/2024", L"13/01/2024", L"00/10/2024", L"01",
                                    L"01/02", L"01/02/", L"04/09/24", L"04/09/12345", L"004/09/2024", L" 04/09/2024"}) {
        DriverToolsWorld world;
        EXPECT_EQ(kFailure, world.tools.VersionCheck(WinUSBGeneration(), packaged)) << "no such day";
    }
    // 2024 is a leap year, single digits are accepted, and text after a comma is ignored. With
    // nothing installed, a date that parses gives kInstalledOlder.
    for (const wchar_t* packaged : {L"02/29/2024", L"4/9/2024", L"12/31/9999,1.0"}) {
        DriverToolsWorld world;
        EXPECT_EQ(kInstalledOlder, world.tools.VersionCheck(WinUSBGeneration(), packaged)) << "a day";
    }
    {
        // A caller's date is named as one line, whatever it holds.
        DriverToolsWorld world;
        EXPECT_EQ(kFailure, world.tools.VersionCheck(WinUSBGeneration(), L"04/09\n\x1b[2J2024"));
        // The line feed and the escape character are each written out as a visible four-character
        // code, so the entry cannot break into two lines; the printable rest is kept.
        EXPECT_EQ(std::vector<std::string>{"Unable to format wstring 04/09\\x0a\\x1b[2J2024 to date time\n"},
                  world.lines);
    }
    {
        DriverToolsWorld world;
        // The identifier is present, so the file passes the search, but [Version] has no
        // DriverVer. Error 61 is ENODATA on Linux.
        world.Install("oem1.inf", "korvelwinusb.inf", "[Version]\nClass = USB\n[X]\n" + WinUSBGuid() + "\n");
        EXPECT_EQ(kFailure, world.tools.VersionCheck(WinUSBGeneration(), L"04/09/2024"));
        EXPECT_TRUE(world.Logged("Unable to call SetupQueryInfVersionInformation. Error 61"));
    }
}

TEST(VersionCheck, AMalformedInstalledFileOrStoreFails)
{
    DriverToolsWorld world;
    world.Install("oem1.inf", "korvelwinusb.inf", "[Version]\nDriverVer = \"04/09/2024\n");
    EXPECT_EQ(kFailure, world.tools.VersionCheck(WinUSBGeneration(), L"04/09/2024"));
    // The parser, the open and the caller each add a line; error 22 is EINVAL.
    EXPECT_EQ(
        (std::vector<std::string>{"Invalid INF file oem1.inf: line 2: unterminated quoted string\n",
                                  "Invalid handle value. Error 22\n", "Unable to get device IDs from INF file\n"}),
        world.lines);

    DriverToolsWorld notADirectory;
    // A plain file sits where the store directory belongs. A missing directory counts as an empty
    // store, but one that cannot be listed is a failure.
    notADirectory.root.Write("var/lib/korvel/driver-store", "");
    EXPECT_EQ(kFailure, notADirectory.tools.VersionCheck(WinUSBGeneration(), L"04/09/2024"));
    EXPECT_EQ(
        (std::vector<std::string>{"Failed getting INF file list size\n", "Unable to get device IDs from INF file\n"}),
        notADirectory.lines);
}

TEST(InfLineSearch, CollectsLastFieldsAndHonoursItsOptions)
{
    DriverToolsWorld world;
    world.root.Write(
        "var/lib/korvel/driver-store/oem1.inf",
        "[A]\nInstall, USB\\VID_3A7E&PID_0038\nUSB\\VID_3A7E&PID_0040\n[B]\nx = 1,USB\\VID_3A7E&PID_0041\n");
    std::vector<std::wstring> found;
    // The collector takes the last comma-separated field of each matching line, without the key:
    // "x = 1,USB\VID_3A7E&PID_0041" yields only the ID. It writes through the pointer, so found
    // must outlive the search.
    InfLineSearch all(world.store, world.log, L"VID_3A7E", true, false, InfLineSearch::CollectHardwareId(&found));
    EXPECT_EQ(kSuccess, all.Search(L"oem1.inf"));
    EXPECT_EQ(
        (std::vector<std::wstring>{L"USB\\VID_3A7E&PID_0038", L"USB\\VID_3A7E&PID_0040", L"USB\\VID_3A7E&PID_0041"}),
        found);

    found.clear();
    // With the first flag false the search ends at the first match, so the file name is collected
    // once although three lines match.
    InfLineSearch first(world.store, world.log, L"VID_3A7E", false, false, InfLineSearch::CollectFile(&found));
    EXPECT_EQ(kSuccess, first.Search(L"oem1.inf"));
    EXPECT_EQ(std::vector<std::wstring>{L"oem1.inf"}, found);

    EXPECT_EQ(kSuccess, first.Search(L"machine.inf")) << "names without \"oem\" are not opened";
    EXPECT_TRUE(world.lines.empty());
    // This name contains "oem", so the file is opened, and its absence is reported as error 2,
    // ENOENT.
    EXPECT_EQ(kFailure, first.Search(L"oem9.inf"));
    EXPECT_EQ(std::vector<std::string>{"Invalid handle value. Error 2\n"}, world.lines);
}

}  // namespace
