/*
 * Parses, formats and compares driver dates held as broken-down times. Text goes through
 * ParseDriverDate, and both comparisons turn their dates into time_t values through CalendarTime.
 */
#include "DriverDate.h"

#include "DriverResults.h"

#include <iomanip>
#include <sstream>

namespace Dromund::DriverTools {

namespace {

std::time_t CalendarTime(std::tm date)
{
    // mktime normalises the structure it is given; taking the date by value keeps the caller's
    // copy unchanged.
    return std::mktime(&date);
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
    // Days of the month count from 1. Left at zero, the date would normalise to 31 December 1899.
    date.tm_mday = 1;
    return date;
}

bool IsLaterDate(const std::tm& date, const std::tm& than)
{
    return CalendarTime(date) > CalendarTime(than);
}

int ParseDriverDate(CDriverLog& log, const std::wstring& text, std::tm* date)
{
    *date = std::tm{};
    std::wistringstream in(text);
    in >> std::get_time(date, L"%m/%d/%Y");
    if (in.fail()) {
        log.Write("Unable to format wstring %S to date time\n", text);
        return kFailure;
    }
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
    // Equal days count as current: only a strictly earlier installed date gives kInstalledOlder.
    return CalendarTime(installed) < CalendarTime(packaged) ? kInstalledOlder : kInstalledCurrent;
}

}  // namespace Dromund::DriverTools
