/*
 * Runs a private D-Bus server on a thread of its own and answers Inhibit calls with the write end
 * of a new pipe. The constructor returns once the server has an address to connect to. Requests
 * and read ends are filled in by the server thread and read by the test thread, so both are kept
 * under the mutex, and request n belongs to lock n. The destructor stops the loop and joins the
 * thread before it frees anything.
 */
#include "FakeLogind.h"

#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <stdexcept>

namespace {

constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.login1.Manager'><method name='Inhibit'>"
    "<arg type='s' name='what' direction='in'/><arg type='s' name='who' direction='in'/>"
    "<arg type='s' name='why' direction='in'/><arg type='s' name='mode' direction='in'/>"
    "<arg type='h' name='fd' direction='out'/></method></interface></node>";

}  // namespace

FakeLogind::FakeLogind()
{
    node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    context = g_main_context_new();
    loop = g_main_loop_new(context, FALSE);
    std::mutex startMutex;
    std::condition_variable started;
    bool ready = false;
    thread = std::thread([&] {
        // Has to come before the server is created: GIO delivers the server's signals to the
        // context that is the thread default at that moment.
        g_main_context_push_thread_default(context);
        gchar* guid = g_dbus_generate_guid();
        server = g_dbus_server_new_sync("unix:tmpdir=/tmp", G_DBUS_SERVER_FLAGS_NONE, guid, nullptr, nullptr, nullptr);
        g_free(guid);
        if (server != nullptr) {
            g_signal_connect(server, "new-connection", G_CALLBACK(&FakeLogind::OnNewConnection), this);
            g_dbus_server_start(server);
            address = g_dbus_server_get_client_address(server);
        }
        {
            std::lock_guard<std::mutex> lock(startMutex);
            ready = true;
        }
        started.notify_one();
        if (server != nullptr)
            g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    std::unique_lock<std::mutex> lock(startMutex);
    started.wait(lock, [&] { return ready; });
    // The thread skips the loop in this case, so the join returns. It is needed because destroying
    // a joinable std::thread ends the program.
    if (server == nullptr) {
        lock.unlock();
        thread.join();
        throw std::runtime_error("cannot start the fake logind");
    }
}

FakeLogind::~FakeLogind()
{
    // Queued on the context, so the quit also works if the thread has not entered
    // g_main_loop_run() yet; a direct g_main_loop_quit() would be lost then. Returning FALSE makes
    // it run once.
    g_main_context_invoke(
        context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return FALSE;
        },
        loop);
    thread.join();
    g_dbus_server_stop(server);
    for (GDBusConnection* connection : connections) {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    g_object_unref(server);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
    g_dbus_node_info_unref(node);
    for (int fd : lockReadEnds)
        close(fd);
}

std::vector<FakeLogind::Request> FakeLogind::Requests()
{
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
}

// A lock that has not been handed out counts as not held. The mutex is released before the poll,
// so new requests can be served during the wait.
bool FakeLogind::IsHeld(size_t lock, int waitMs)
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (lock >= lockReadEnds.size())
            return false;
        fd = lockReadEnds[lock];
    }
    pollfd watch{fd, POLLIN, 0};
    // Nothing is ever expected to be written, so a timeout means the write end is still open. When
    // its last copy closes, poll() wakes and read() returns 0, the end of file.
    if (poll(&watch, 1, waitMs) == 0)
        return true;
    char byte = 0;
    return read(fd, &byte, 1) != 0;
}

gboolean FakeLogind::OnNewConnection(GDBusServer*, GDBusConnection* connection, gpointer self)
{
    auto* logind = static_cast<FakeLogind*>(self);
    static const GDBusInterfaceVTable kVtable = {&FakeLogind::OnMethodCall, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection, "/org/freedesktop/login1", logind->node->interfaces[0], &kVtable,
                                      logind, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(logind->mutex);
    // The server drops its own reference after the signal, so this one keeps the connection alive
    // until the destructor.
    logind->connections.push_back(G_DBUS_CONNECTION(g_object_ref(connection)));
    return TRUE;
}

void FakeLogind::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
{
    auto* logind = static_cast<FakeLogind*>(self);
    const gchar* what = nullptr;
    const gchar* who = nullptr;
    const gchar* why = nullptr;
    const gchar* mode = nullptr;
    g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
    int ends[2];
    if (pipe(ends) != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "pipe");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(logind->mutex);
        // Recorded before the reply goes out, so a caller that has its lock also finds its request
        // here. The strings from g_variant_get() are borrowed and get copied.
        logind->requests.push_back({what, who, why, mode});
        logind->lockReadEnds.push_back(ends[0]);
    }
    GUnixFDList* fds = g_unix_fd_list_new();
    g_unix_fd_list_append(fds, ends[1], nullptr);
    // The list holds a duplicate of the descriptor. Left open, this copy would keep the pipe from
    // ever reaching end of file.
    close(ends[1]);
    // The handle in the reply is an index into the descriptor list, not a descriptor.
    g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), fds);
    g_object_unref(fds);
}
