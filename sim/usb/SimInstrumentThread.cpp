/*
 * Runs posted tasks on one worker thread, taking them from a map sorted by due time and then by
 * posting order. Post, Stop and Run share the map and the stopping flag under one mutex, and the
 * condition variable wakes Run when another thread changes either.
 */
#include "SimInstrumentThread.h"

#include <future>
#include <memory>

namespace Sim {

// The thread is the last member declared, so the mutex, map and flag exist before Run uses them.
CSimInstrumentThread::CSimInstrumentThread() : thread(&CSimInstrumentThread::Run, this) {}

CSimInstrumentThread::~CSimInstrumentThread()
{
    Stop();
}

bool CSimInstrumentThread::Post(std::chrono::microseconds delay, std::function<void()> task)
{
    std::lock_guard<std::mutex> guard(lock);
    if (stopping)
        return false;
    tasks.emplace(std::make_pair(Clock::now() + delay, posted++), std::move(task));
    wake.notify_one();
    return true;
}

void CSimInstrumentThread::Call(const std::function<void()>& task)
{
    // Waiting here would never end, as this thread is the one that has to run the task.
    if (std::this_thread::get_id() == thread.get_id()) {
        task();
        return;
    }
    // Owned by the task: a task dropped by Stop breaks the promise, which
    // ends the wait as well.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    if (!Post({}, [&task, done] {
            task();
            done->set_value();
        }))
        return;
    finished.wait();
}

void CSimInstrumentThread::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stopping)
            return;
        stopping = true;
        wake.notify_one();
    }
    thread.join();
    tasks.clear();
}

void CSimInstrumentThread::Run()
{
    std::unique_lock<std::mutex> guard(lock);
    while (!stopping) {
        if (tasks.empty()) {
            wake.wait(guard);
            continue;
        }
        const auto due = tasks.begin()->first.first;
        // After a wait the loop starts over, because the wake-up may mean an earlier task, a stop
        // or nothing.
        if (Clock::now() < due) {
            wake.wait_until(guard, due);
            continue;
        }
        std::function<void()> task = std::move(tasks.begin()->second);
        tasks.erase(tasks.begin());
        // Unlocked while the task runs, so that it can call Post itself.
        guard.unlock();
        task();
        guard.lock();
    }
}

}  // namespace Sim
