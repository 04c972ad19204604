/*
 * Builds the stamp from a single clock reading, so that the seconds and the milliseconds belong to
 * the same moment.
 */
#include "TimeStamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::string TimeStamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[32];
    char offset[8];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(offset, sizeof offset, "%z", &local);
    // RFC 3339 writes the offset with a colon, as date parsers expect it.
    char stamp[64];
    // strftime gives the offset without a colon: "+0100" is cut into "+01" and "00" and joined as
    // "+01:00". Milliseconds are padded, so 7 becomes ".007".
    std::snprintf(stamp, sizeof stamp, "%s.%03d%.3s:%.2s", date, static_cast<int>(milliseconds), offset, offset + 3);
    return stamp;
}
