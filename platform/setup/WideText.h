#pragma once

#include <string>
#include <string_view>

// The driver tools speak wide strings, as their callers do; files, sysfs and
// standard output speak UTF-8. Invalid input never fails: each bad sequence
// becomes U+FFFD so a line can still be logged and compared.
namespace Platform::Setup {

std::wstring ToWide(std::string_view utf8);
std::string ToUtf8(std::wstring_view wide);

// Case folding for identifiers (INF keys, section names, device IDs): those
// are ASCII, and a fold that ignores the locale keeps comparisons the same on
// every machine.
wchar_t FoldCase(wchar_t c);
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);

}  // namespace Platform::Setup
