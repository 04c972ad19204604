#pragma once

#include "DriverLog.h"

#include <ctime>
#include <string>

namespace Dromund::DriverTools {

// A driver date is a calendar day in a broken-down time with all time-of-day
// fields zero. Dates compare by their local calendar time; a date before 1970
// compares earlier than any real driver date.

// 1 January 1900: older than every installed driver.
std::tm OldestDriverDate();

bool IsLaterDate(const std::tm& date, const std::tm& than);

// Reads "month/day/year" as DriverVer writes it ("04/09/2024,4.4.0.0": the
// version after the date is not examined): a month and a day of one or two
// digits, a year of four, and a day that its month has. 0, or 6 after
// logging.
int ParseDriverDate(CDriverLog& log, const std::wstring& text, std::tm* date);

// 1 when the installed date is earlier than the packaged one, else 2; 6 when
// the packaged date cannot be read.
int CompareDriverDates(CDriverLog& log, const std::wstring& infName, const std::wstring& packagedText,
                       const std::tm& installed);

}  // namespace Dromund::DriverTools
