/*
 * Passes logind's sleep and wake-up signals to a sink from a dedicated thread. That thread
 * connects to the system bus, subscribes, and runs its own GLib context until the destructor stops
 * it. Each signal arrives in a static callback, which unpacks it and forwards it to the sink under
 * the lock. If connecting fails, the thread warns and ends, and the object stays usable but
 * silent.
 */
#include "LogindPowerNotices.h"

#include "SystemBus.h"

#include <cstdio>
#include <string>
#include <utility>

namespace Platform {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";
constexpr int kRoundTripTimeoutMs = 3000;

}  // namespace

CLogindPowerNotices::CLogindPowerNotices(WarningSink warningSink)
    : warningSink(std::move(warningSink)), context(g_main_context_new()), cancellable(g_cancellable_new())
{
    // Started last, when the members that Listen() uses at once are already initialised.
    thread = std::thread(&CLogindPowerNotices::Listen, this);
}

CLogindPowerNotices::~CLogindPowerNotices()
{
    // The flag must be set before the wake-ups, or the thread could see it unset and block again.
    // Cancelling ends a pending connect or bus call, and the wakeup ends a blocked iteration. The
    // objects are released only after the join because the thread uses them until then.
    stopping = true;
    g_cancellable_cancel(cancellable);
    g_main_context_wakeup(context);
    thread.join();
    g_object_unref(cancellable);
    g_main_context_unref(context);
}

void CLogindPowerNotices::SetPowerNoticeSink(IPowerNoticeSink* newSink)
{
    CLockGuard guard(sinkLock);
    sink = newSink;
}

// Connecting blocks, so it happens here and not on the caller's thread.
void CLogindPowerNotices::Listen()
{
    // GDBus delivers signals to the context that is the thread's default at the time of
    // subscribing, so this has to come first.
    g_main_context_push_thread_default(context);
    std::string failure;
    if (GDBusConnection* connection = ConnectToSystemBus({}, cancellable, &failure)) {
        Serve(connection);
    } else {
        // While stopping, the failure may simply be the destructor's cancellation, which deserves
        // no warning.
        if (!stopping) {
            const std::string text = "cannot learn when the system sleeps (" + failure +
                                     "); after a sleep, unplug the instrument and plug it in again";
            if (warningSink)
                warningSink(text);
            else
                std::fprintf(stderr, "tessaly-os-update: %s\n", text.c_str());
        }
        state = State::Unavailable;
    }
    g_main_context_pop_thread_default(context);
}

void CLogindPowerNotices::Serve(GDBusConnection* connection)
{
    // Only logind's own signal counts: any program on the bus could send
    // one of the same name.
    guint subscription = g_dbus_connection_signal_subscribe(connection, kLogind, kManagerInterface, "PrepareForSleep",
                                                            kManagerPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                            &CLogindPowerNotices::OnPrepareForSleep, this, nullptr);
    // The bus takes a connection's messages in order: once it has answered
    // this, it has the match rule, and no later signal passes us by.
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kRoundTripTimeoutMs, cancellable, nullptr);
    // The reply's content is not used. A call that fails or exceeds three seconds gives null, and
    // the loop below starts all the same.
    if (reply != nullptr)
        g_variant_unref(reply);
    state = State::Listening;
    // Blocks until there is work or a wakeup. A wakeup sent just before the iteration is not lost:
    // GLib then lets the next one return without blocking.
    while (!stopping)
        g_main_context_iteration(context, TRUE);
    g_dbus_connection_signal_unsubscribe(connection, subscription);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    // Whatever the connection still queued for this context goes with it.
    while (g_main_context_iteration(context, FALSE)) {
    }
}

void CLogindPowerNotices::OnPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                            GVariant* parameters, gpointer self)
{
    // g_variant_get requires a matching format, so a signal with other arguments is dropped first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    // GLib writes a gboolean, which is int-sized, so a C++ bool must not be passed instead.
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    static_cast<CLogindPowerNotices*>(self)->Tell(sleeping);
}

void CLogindPowerNotices::Tell(bool sleeping)
{
    CLockGuard guard(sinkLock);
    // A notice that arrives while no sink is set is dropped, not kept for a later one.
    if (sink == nullptr)
        return;
    if (sleeping)
        sink->OnSystemSuspending();
    else
        sink->OnSystemResumed();
}

}  // namespace Platform
