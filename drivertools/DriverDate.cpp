/*
 * Turns the month/day/year text of a driver package into a calendar day and ranks it against the
 * installed driver's day. CompareDriverDates has ParseDriverDate read the text, which moves one
 * position through the string with ReadNumber and Expect, and then compares both days as mktime
 * values. Nothing is kept between calls.
 */
#include "DriverDate.h"

#include "DriverResults.h"

namespace Dromund::DriverTools {

namespace {

// Takes its own copy because mktime normalises the structure it is given, while the callers hold
// const dates.
std::time_t CalendarTime(std::tm date)
{
    return std::mktime(&date);
}

// A number of min to max digits at text[*at]; moves *at past it. More
// digits than max are no number of this field.
bool ReadNumber(const std::wstring& text, size_t* at, size_t min, size_t max, int* value)
{
    const size_t start = *at;
    *value = 0;
    while (*at < text.size() && text[*at] >= L'0' && text[*at] <= L'9') {
        // With max 2, the third digit of "123/" makes the read fail. The limit also keeps the
        // value far below int overflow.
        if (*at - start == max)
            return false;
        *value = *value * 10 + (text[*at] - L'0');
        ++*at;
    }
    return *at - start >= min;
}

bool Expect(const std::wstring& text, size_t* at, wchar_t separator)
{
    if (*at >= text.size() || text[*at] != separator)
        return false;
    ++*at;
    return true;
}

bool IsDayOfItsMonth(int day, int month, int year)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is tested first, since month 0 or 13 would index outside kDays.
    return month >= 1 && month <= 12 && day >= 1 && day <= (month == 2 && leap ? 29 : kDays[month - 1]);
}

std::string FormatDate(const std::tm& date)
{
    char text[32];
    if (std::strftime(text, sizeof text, "%d-%m-%Y", &date) == 0)
        return {};
    return text;
}

}  // namespace

std::tm OldestDriverDate()
{
    std::tm date{};
    // A zeroed tm has day 0, which mktime would take as 31 December 1899.
    date.tm_mday = 1;
    return date;
}

bool IsLaterDate(const std::tm& date, const std::tm& than)
{
    return CalendarTime(date) > CalendarTime(than);
}

int ParseDriverDate(CDriverLog& log, const std::wstring& text, std::tm* date)
{
    size_t at = 0;
    int month = 0;
    int day = 0;
    int year = 0;
    if (!ReadNumber(text, &at, 1, 2, &month) || !Expect(text, &at, L'/') || !ReadNumber(text, &at, 1, 2, &day) ||
        !Expect(text, &at, L'/') || !ReadNumber(text, &at, 4, 4, &year) || !IsDayOfItsMonth(day, month, year)) {
        log.Write("Unable to format wstring %S to date time\n", text);
        return kFailure;
    }
    *date = std::tm{};
    date->tm_mday = day;
    // tm counts months from 0 and years from 1900, so "04/09/2024" gives tm_mon 3 and tm_year 124.
    date->tm_mon = month - 1;
    date->tm_year = year - 1900;
    return kSuccess;
}

int CompareDriverDates(CDriverLog& log, const std::wstring& infName, const std::wstring& packagedText,
                       const std::tm& installed)
{
    std::tm packaged{};
    if (ParseDriverDate(log, packagedText, &packaged) != kSuccess)
        return kFailure;
    log.Write("Installed version of %S: %s, Packaged version: %s\n", infName, FormatDate(installed),
              FormatDate(packaged));
    // Equal days count as current, so only a strictly later packaged date gives 1.
    return CalendarTime(installed) < CalendarTime(packaged) ? kInstalledOlder : kInstalledCurrent;
}

}  // namespace Dromund::DriverTools
