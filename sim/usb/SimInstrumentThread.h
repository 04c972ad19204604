#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace Sim {

// The one thread a simulated instrument on the USB bus is driven on: tasks
// run one after the other, delayed ones when due, equal times in the order
// they were posted. Post and Call are thread-safe.
class CSimInstrumentThread {
public:
    CSimInstrumentThread();
    ~CSimInstrumentThread();
    CSimInstrumentThread(const CSimInstrumentThread&) = delete;
    CSimInstrumentThread& operator=(const CSimInstrumentThread&) = delete;

    // False once stopped: the task is dropped.
    bool Post(std::chrono::microseconds delay, std::function<void()> task);
    // Runs the task on the thread (at once when called there) and waits for
    // it; does nothing once stopped.
    void Call(const std::function<void()>& task);
    // Ends the thread; tasks not yet run are dropped.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;

    void Run();

    std::mutex lock;
    std::condition_variable wake;
    std::map<std::pair<Clock::time_point, uint64_t>, std::function<void()>> tasks;
    uint64_t posted = 0;
    bool stopping = false;
    std::thread thread;
};

}  // namespace Sim
