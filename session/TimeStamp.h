#pragma once

#include <string>

// Now, in local time to the millisecond with the offset from UTC
// (2026-12-15T10:41:02.123+0100), so that lines from a user's machine can
// be matched with other logs of theirs and with ours.
std::string TimeStamp();
