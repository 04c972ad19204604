#include "ProcessAge.h"

#include <unistd.h>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace Platform {

namespace {

// The start time in /proc/self/stat is its 22nd field, in clock ticks since
// boot. The second field (the command's name) may hold spaces and
// parentheses, so the count starts after its closing parenthesis.
bool StartTicksSinceBoot(unsigned long long* ticks)
{
    std::ifstream file("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number < 22; ++number)
        fields >> field;
    return static_cast<bool>(fields >> *ticks);
}

}  // namespace

std::chrono::milliseconds TimeSinceProcessStart()
{
    unsigned long long startTicks = 0;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!StartTicksSinceBoot(&startTicks) || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return std::chrono::milliseconds(0);
    const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const long long startMs =
        static_cast<long long>(startTicks * 1000 / static_cast<unsigned long long>(ticksPerSecond));
    return std::chrono::milliseconds(nowMs > startMs ? nowMs - startMs : 0);
}

}  // namespace Platform
