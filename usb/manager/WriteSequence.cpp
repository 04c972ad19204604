/*
 * Hands out ascending numbers under a lock from one function-local static until the ceiling, then
 * 0.
 */
#include "usb/manager/WriteSequence.h"

namespace Dromund::USB {

int32_t CWriteSequenceCounter::Next()
{
    Platform::CLockGuard guard(lock);
    if (counter >= kCeiling)
        return 0;
    return counter++;
}

CWriteSequenceCounter& ProcessWriteSequence()
{
    static CWriteSequenceCounter counter;
    return counter;
}

}  // namespace Dromund::USB
