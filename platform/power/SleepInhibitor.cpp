/*
 * Holds or drops logind's inhibitor lock as callers switch system sleep off and on.
 * SetSystemSleepAllowed records the wish and then goes to TakeLock, which opens a bus connection
 * for that one call and keeps just the descriptor from the reply, or to ReleaseLock, which closes
 * it. A failure on the way ends in WarnOnce and leaves lockFd at -1, so HoldsLock tells whether
 * the wish came true.
 */
#include "SleepInhibitor.h"

#include "platform/power/SystemBus.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace Platform {

namespace {

constexpr const char* kWhat = "sleep:idle:handle-lid-switch";
constexpr const char* kWho = "Tessaly OS Update";
constexpr const char* kWhy = "Writing the instrument's OS";
constexpr const char* kMode = "block";
// The lock is taken when the user presses the button: never keep the window
// frozen long for a bus that does not answer.
constexpr int kCallTimeoutMs = 3000;

}  // namespace

CSleepInhibitor::CSleepInhibitor(std::string peerAddress) : peerAddress(std::move(peerAddress)) {}

CSleepInhibitor::~CSleepInhibitor()
{
    ReleaseLock();
}

// A second false while the lock is held asks for nothing more, so one descriptor is held at most;
// after a failed try it asks again.
void CSleepInhibitor::SetSystemSleepAllowed(bool allowed)
{
    sleepBlocked = !allowed;
    if (allowed)
        ReleaseLock();
    else if (!HoldsLock())
        TakeLock();
}

void CSleepInhibitor::TakeLock()
{
    std::string failure;
    GDBusConnection* connection = Platform::ConnectToSystemBus(peerAddress, nullptr, &failure);
    if (connection == nullptr) {
        WarnOnce(failure);
        return;
    }
    GError* error = nullptr;
    GUnixFDList* fds = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        connection, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", kWhat, kWho, kWhy, kMode), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, nullptr, &fds, nullptr, &error);
    // The lock is the descriptor, not the connection.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    if (reply == nullptr) {
        WarnOnce(Platform::TakeErrorText(error));
        return;
    }
    // The reply holds an index into the descriptor list, not a descriptor: with one descriptor in
    // the list, only 0 passes the check below.
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    if (fds == nullptr || index < 0 || index >= g_unix_fd_list_get_length(fds)) {
        WarnOnce("logind sent no lock");
    } else {
        // A duplicate: the list closes its own descriptors when it goes.
        lockFd = g_unix_fd_list_get(fds, index, &error);
        if (lockFd < 0)
            WarnOnce(Platform::TakeErrorText(error));
    }
    if (fds != nullptr)
        g_object_unref(fds);
}

// Going back to -1 lets the destructor follow an earlier release without closing a number that may
// by then belong to another file.
void CSleepInhibitor::ReleaseLock()
{
    if (lockFd >= 0)
        close(lockFd);
    lockFd = -1;
}

void CSleepInhibitor::WarnOnce(const std::string& reason)
{
    if (warned)
        return;
    warned = true;
    const std::string text = "cannot keep the system awake during the update: " + reason;
    if (warningSink)
        warningSink(text);
    else
        std::fprintf(stderr, "tessaly-os-update: %s\n", text.c_str());
}

}  // namespace Platform
