// Arbitrary bytes as the dates the driver tools compare: the packaged date a
// caller of the exported version checks hands in, and the DriverVer line of
// an installed driver package. Input: flags (1, bit 0: the packaged date as
// raw wide characters, four bytes each, as a caller may pass any; else as
// UTF-8), the packaged date, then after a 0 byte the DriverVer value as the
// INF file holds it (up to its line's end). What they promise, besides not
// crashing:
// - a date that is taken is a day of the calendar (a month's own days, no
//   time of day); written back as month/day/year it is taken as the same
//   date, and compared with itself it is as new;
// - a version check answers 1, 2 or 6;
// - every line the tools write is one line of clean UTF-8 (the texts they
//   name come from outside) of at most 1024 bytes.
#include "CleanText.h"
#include "FuzzInput.h"

#include "drivertools/DriverDate.h"
#include "drivertools/DriverResults.h"
#include "tests/unit/drivertools/DriverToolsWorld.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace Dromund::DriverTools;
using FuzzTest::CFuzzInput;
using FuzzTest::IsCleanText;
using FuzzTest::Require;

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int month, int year)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 1 && IsLeapYear(year) ? 29 : kDays[month];
}

void RequireCleanLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        const std::string text = !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
        Require(line.size() <= CDriverLog::kMaxLineBytes, "a log line is at most 1024 bytes");
        Require(IsCleanText(text), "a log line is one line of clean UTF-8");
    }
}

void CheckDate(const std::wstring& text)
{
    std::vector<std::string> lines;
    CDriverLog log([&](const std::string& line) { lines.push_back(line); });
    std::tm date{};
    const int parsed = ParseDriverDate(log, text, &date);
    RequireCleanLines(lines);
    if (parsed != kSuccess)
        return;
    const int year = date.tm_year + 1900;
    Require(date.tm_mon >= 0 && date.tm_mon < 12, "a month from 1 to 12");
    Require(date.tm_mday >= 1 && date.tm_mday <= DaysInMonth(date.tm_mon, year), "a day of its month");
    Require(date.tm_hour == 0 && date.tm_min == 0 && date.tm_sec == 0, "no time of day");
    Require(!IsLaterDate(date, date), "a date is not later than itself");
    char written[32];
    std::snprintf(written, sizeof written, "%02d/%02d/%04d", date.tm_mon + 1, date.tm_mday, year);
    std::tm again{};
    Require(ParseDriverDate(log, Platform::Setup::ToWide(written), &again) == kSuccess &&
                again.tm_year == date.tm_year && again.tm_mon == date.tm_mon && again.tm_mday == date.tm_mday,
            "a date written back is the same date");
    lines.clear();
    Require(CompareDriverDates(log, L"korvelwinusb.inf", text, date) == kInstalledCurrent,
            "a date is as new as itself");
    RequireCleanLines(lines);
}

std::wstring PackagedDate(CFuzzInput& input, bool rawWide)
{
    std::wstring text;
    if (rawWide) {
        for (;;) {
            const uint32_t high = input.BigEndianWord();
            const uint32_t unit = high << 16 | input.BigEndianWord();
            if (unit == 0)
                return text;
            text += static_cast<wchar_t>(unit);
        }
    }
    std::string bytes;
    for (uint8_t byte = input.Byte(); byte != 0; byte = input.Byte())
        bytes += static_cast<char>(byte);
    return Platform::Setup::ToWide(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DriverToolsWorld world;
    CFuzzInput input(data, size);
    const bool rawWide = input.Byte() & 1;
    const std::wstring packaged = PackagedDate(input, rawWide);
    const std::vector<uint8_t> rest = input.Bytes(size);
    std::string driverVer(rest.begin(), rest.end());
    driverVer = driverVer.substr(0, driverVer.find_first_of("\r\n"));

    CheckDate(packaged);
    CheckDate(Platform::Setup::ToWide(driverVer));

    world.Install("oem1.inf", "korvelwinusb.inf",
                  "[Version]\nSignature = \"$Windows NT$\"\nDriverVer = " + driverVer +
                      "\n[Install.HW.AddReg]\nHKR,,DeviceInterfaceGUIDs,0x10000,\"" + WinUSBGuid() + "\"\n");
    world.lines.clear();
    const int result = world.tools.VersionCheck(WinUSBGeneration(), packaged);
    Require(result == kInstalledOlder || result == kInstalledCurrent || result == kFailure,
            "a version check answers 1, 2 or 6");
    RequireCleanLines(world.lines);
    return 0;
}
