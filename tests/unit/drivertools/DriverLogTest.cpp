/*
 * Checks that log lines reach their sink as bounded UTF-8 text, and that driver dates are parsed
 * and compared. CapturedLog collects the lines so that tests can compare them byte for byte,
 * including the message a failed date parse leaves behind.
 */
#include "drivertools/DriverDate.h"
#include "drivertools/DriverLog.h"
#include "drivertools/DriverResults.h"

#include <gtest/gtest.h>

using namespace Dromund::DriverTools;

namespace {

struct CapturedLog {
    std::vector<std::string> lines;
    // The lambda keeps a pointer to this object, so a copy of the struct would still write into
    // the original's lines.
    CDriverLog log{[this](const std::string& line) { lines.push_back(line); }};
};

TEST(DriverLog, FormatsWideArgumentsAsUtf8)
{
    CapturedLog captured;
    captured.log.Write("%S: %s %d%% %5S|\n", std::wstring(L"Ger\u00e4t"), "narrow", 42, std::wstring(L"ab"));
    captured.log.Write("no line end");
    EXPECT_EQ((std::vector<std::string>{"Ger\xC3\xA4t: narrow 42%    ab|\n", "no line end"}), captured.lines);
}

TEST(DriverLog, CutsLongLinesAtACharacterBoundary)
{
    CapturedLog captured;
    captured.log.Write("%S", std::wstring(2000, L'a'));
    // A line holds at most 1023 bytes. After 1022 letters one byte is left, but the umlaut needs
    // two in UTF-8, so it is dropped whole and 1022 bytes remain.
    captured.log.Write("%S", std::wstring(1022, L'a') + L"\u00e4");
    ASSERT_EQ(2u, captured.lines.size());
    EXPECT_EQ(std::string(1023, 'a'), captured.lines[0]);
    EXPECT_EQ(std::string(1022, 'a'), captured.lines[1]);
}

TEST(DriverDate, ReadsMonthDayYearUpToTheVersion)
{
    CapturedLog captured;
    const struct {
        const wchar_t* text;
        int expected;
    } cases[] = {
        {L"04/09/2024", kSuccess}, {L"04/09/2024,4.4.0.0", kSuccess}, {L"4/9/2024", kSuccess},
        {L"", kFailure},           {L"2024-04-09", kFailure},         {L"13/01/2024", kFailure},
    };
    for (const auto& test : cases) {
        std::tm date{};
        EXPECT_EQ(test.expected, ParseDriverDate(captured.log, test.text, &date));
        if (test.expected == kSuccess) {
            EXPECT_EQ(2024 - 1900, date.tm_year);
            // A tm counts months from zero, so April is 3.
            EXPECT_EQ(3, date.tm_mon);
            EXPECT_EQ(9, date.tm_mday);
        }
    }
    EXPECT_EQ("Unable to format wstring 13/01/2024 to date time\n", captured.lines.back());
    std::tm epoch = OldestDriverDate();
    epoch.tm_year = 70;
    EXPECT_TRUE(IsLaterDate(epoch, OldestDriverDate()));
}

}  // namespace
