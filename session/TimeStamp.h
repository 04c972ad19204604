#pragma once

#include <string>

// Now, in local time to the millisecond with the offset from UTC, as RFC
// 3339 writes it (2026-12-15T10:41:02.123+01:00), so that lines from a user's
// machine can be matched with other logs of theirs and with ours, and
// scripts can read it.
std::string TimeStamp();
