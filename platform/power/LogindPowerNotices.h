#pragma once

#include "PowerNotices.h"

#include "platform/threads/Mutex.h"

#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace Platform {

// The system's sleep and wake-up as logind announces them: its
// PrepareForSleep signal on the system bus, true before the system sleeps
// and false once it has woken. Listens on a thread of its own with its own
// GLib main context, so it serves under whatever event loop the program runs.
// Without a reachable system bus it says so once, to the warning sink it was
// given or else on standard error, and never tells. Thread-safe; both sinks
// are called on the listening thread.
class CLogindPowerNotices : public IPowerNotices {
public:
    enum class State { Connecting, Listening, Unavailable };
    // Takes a warning without the program's name; empty: standard error.
    using WarningSink = std::function<void(const std::string& text)>;

    explicit CLogindPowerNotices(WarningSink warningSink = {});
    ~CLogindPowerNotices() override;
    CLogindPowerNotices(const CLogindPowerNotices&) = delete;
    CLogindPowerNotices& operator=(const CLogindPowerNotices&) = delete;

    void SetPowerNoticeSink(IPowerNoticeSink* sink) override;
    // Connecting until the bus has answered; for tests that must not signal
    // before it listens.
    State GetState() const { return state; }

private:
    void Listen();
    void Serve(GDBusConnection* connection);
    static void OnPrepareForSleep(GDBusConnection* connection, const gchar* sender, const gchar* path,
                                  const gchar* interface, const gchar* signal, GVariant* parameters, gpointer self);
    void Tell(bool sleeping);

    const WarningSink warningSink;
    GMainContext* const context;
    // Cancels a connection attempt that would keep the destructor waiting.
    GCancellable* const cancellable;
    std::atomic<bool> stopping{false};
    std::atomic<State> state{State::Connecting};
    // Held while the sink is called, so that clearing it waits for a call in
    // progress; the sink only hands the notice on.
    CMutex sinkLock;
    IPowerNoticeSink* sink GUARDED_BY(sinkLock) = nullptr;
    std::thread thread;
};

}  // namespace Platform
