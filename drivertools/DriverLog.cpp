#include "DriverLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Dromund::DriverTools {

namespace {

// The formats are written with %S for wide arguments; by the time they reach
// vsnprintf those arguments are UTF-8, so %S becomes %s.
std::string NarrowConversions(const char* format)
{
    std::string rewritten(format);
    for (size_t i = 0; i < rewritten.size(); ++i) {
        if (rewritten[i] != '%')
            continue;
        const size_t conversion = rewritten.find_first_not_of("-+ #0123456789.*hlLqjzt", i + 1);
        if (conversion == std::string::npos)
            break;
        if (rewritten[conversion] == 'S')
            rewritten[conversion] = 's';
        i = conversion;
    }
    return rewritten;
}

// Drops a UTF-8 sequence that the byte limit cut in two.
void TrimPartialCharacter(std::string& line)
{
    size_t start = line.size();
    while (start > 0 && (static_cast<unsigned char>(line[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return;
    const auto lead = static_cast<unsigned char>(line[start - 1]);
    const size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (line.size() - (start - 1) < expected)
        line.resize(start - 1);
}

}  // namespace

// Some steps write their line without a newline; on a stream the next line
// would run on after it.
CDriverLog CDriverLog::ToStandardOutput()
{
    return CDriverLog([](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        if (line.empty() || line.back() != '\n')
            std::fputc('\n', stdout);
        std::fflush(stdout);
    });
}

void CDriverLog::WriteFormatted(const char* format, ...)
{
    char buffer[kMaxLineBytes];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, NarrowConversions(format).c_str(), arguments);
    va_end(arguments);
    if (length < 0)
        return;
    std::string line(buffer);
    if (static_cast<size_t>(length) >= sizeof buffer)
        TrimPartialCharacter(line);
    sink(line);
}

}  // namespace Dromund::DriverTools
