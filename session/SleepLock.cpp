/*
 * Sleep stays inhibited while any holder is left; holding twice counts once, so one release is
 * enough.
 */
#include "SleepLock.h"

void CSleepLock::Hold(const void* holder, bool held)
{
    if (held)
        holders.insert(holder);
    else
        holders.erase(holder);
    inhibitor.SetSystemSleepAllowed(holders.empty());
}
