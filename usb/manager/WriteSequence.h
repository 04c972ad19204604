#pragma once

#include "platform/threads/Mutex.h"

#include <cstdint>

namespace Dromund::USB {

// Numbers the asynchronous writes of every slot. Once the counter reaches
// its ceiling it stays there and every later write gets 0.
// Thread-safe: any thread may take the next number.
class CWriteSequenceCounter {
public:
    static constexpr int32_t kCeiling = 0x7FFFFFFE;

    explicit CWriteSequenceCounter(int32_t start = 0) : counter(start) {}
    int32_t Next();

private:
    Platform::CMutex lock;
    int32_t counter GUARDED_BY(lock);
};

// The process's counter, shared by all slots.
CWriteSequenceCounter& ProcessWriteSequence();

}  // namespace Dromund::USB
