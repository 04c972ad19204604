/*
 * Starts a private D-Bus daemon and a mock logind as child processes and lets a test have sleep
 * signals sent on that bus. The constructor's order is fixed: the address the daemon prints is
 * needed both to spawn the mock and to open the connection, and over that connection it polls
 * until the mock owns logind's name. After that the same connection carries both kinds of signal,
 * one emitted by the mock on request and one sent directly.
 */
#include "MockLogind.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

namespace TestSupport {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr int kCallTimeoutMs = 5000;
// Python starting up on a busy machine.
constexpr std::chrono::seconds kStartLimit{20};

// Children end with the test, however it ends.
void DieWithParent(gpointer)
{
    // Runs in the child between fork and exec, and the setting survives the exec. The kernel takes
    // the thread that forked as the parent, so the thread that builds a MockLogind has to live as
    // long as the children are needed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// The test's environment without what would follow the children into
// programs that are not ours (umockdev's preload above all).
gchar** ChildEnvironment(const std::string& busAddress)
{
    // g_get_environ returns a copy. Each g_environ call takes over the array it is given and may
    // return another one, so the result must be assigned back every time. Spawn frees the last
    // one.
    gchar** environment = g_get_environ();
    environment = g_environ_unsetenv(environment, "LD_PRELOAD");
    environment = g_environ_unsetenv(environment, "UMOCKDEV_DIR");
    // The daemon is spawned with an empty address because it has none yet. The mock gets the
    // address, which makes its --system mean the private bus.
    if (!busAddress.empty())
        environment = g_environ_setenv(environment, "DBUS_SYSTEM_BUS_ADDRESS", busAddress.c_str(), TRUE);
    return environment;
}

// With standardOutput set, the caller gets the reading end of a pipe, which it must close, and the
// child's stderr is dropped. With null, stdout is dropped and stderr stays visible. GLib is told
// not to reap the child, so the caller owes each returned pid a waitpid, which End does.
GPid Spawn(const std::vector<const char*>& command, const std::string& busAddress, gint* standardOutput)
{
    std::vector<gchar*> argv;
    for (const char* argument : command)
        argv.push_back(const_cast<gchar*>(argument));
    argv.push_back(nullptr);
    gchar** environment = ChildEnvironment(busAddress);
    GPid pid = 0;
    GError* error = nullptr;
    // The flags ask for no PATH search, so command[0] has to be a full path.
    gboolean started = g_spawn_async_with_pipes(
        nullptr, argv.data(), environment,
        // The daemon's own complaints (file limits of an unprivileged
        // sandbox) are noise; the mock's are kept, they say why it failed.
        static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD |
                                 (standardOutput ? G_SPAWN_STDERR_TO_DEV_NULL : G_SPAWN_STDOUT_TO_DEV_NULL)),
        DieWithParent, nullptr, &pid, nullptr, standardOutput, nullptr, &error);
    g_strfreev(environment);
    if (!started) {
        std::string message = std::string(command[0]) + ": " + (error ? error->message : "cannot start");
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    return pid;
}

void End(GPid pid)
{
    // Zero means never started or already reaped. The check matters because kill with pid 0 would
    // signal the test's whole process group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    g_spawn_close_pid(pid);
}

// Reads byte by byte, so nothing after the newline is consumed. End of file also ends the line, so
// a daemon that dies before printing gives an empty string.
std::string ReadLine(int fd)
{
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

}  // namespace

MockLogind::MockLogind()
{
    // The daemon prints its address to descriptor 1. Reading that line blocks until the address
    // exists, so the mock is not started too early.
    gint busOutput = -1;
    busPid = Spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, {}, &busOutput);
    address = ReadLine(busOutput);
    close(busOutput);
    if (address.empty()) {
        End(busPid);
        throw std::runtime_error("dbus-daemon gave no address");
    }
    // /usr/bin/python3: the one with Debian's modules.
    logindPid = Spawn({"/usr/bin/python3", "-m", "dbusmock", "--template", "logind", "--system"}, address, nullptr);
    GError* error = nullptr;
    // The message bus flag makes GDBus say Hello to the daemon first, which a bus requires before
    // it passes on calls.
    connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    // The destructor does not run for an object whose constructor throws, so both children are
    // ended here.
    if (connection == nullptr) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        End(logindPid);
        End(busPid);
        throw std::runtime_error("cannot reach the private bus: " + message);
    }
    WaitForLogindOnBus();
}

MockLogind::~MockLogind()
{
    if (connection != nullptr) {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    End(logindPid);
    End(busPid);
}

// Asks the daemon every 50 ms whether logind's name has an owner, for up to kStartLimit. A call
// that fails counts as no owner yet and is tried again.
void MockLogind::WaitForLogindOnBus()
{
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner",
                                                      g_variant_new("(s)", kLogind), G_VARIANT_TYPE("(b)"),
                                                      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
        gboolean owned = FALSE;
        if (reply != nullptr) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        if (owned)
            return;
        // A mock that exited early, say for a missing Python module, ends the wait at once. This
        // waitpid has reaped it, so logindPid goes to zero to keep End below from signalling a pid
        // the system may have given to another process.
        if (waitpid(logindPid, nullptr, WNOHANG) == logindPid) {
            g_spawn_close_pid(logindPid);
            logindPid = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Reached after a timeout and after an early exit of the mock. It is still part of
    // construction, so everything the destructor would release is released here.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    connection = nullptr;
    End(logindPid);
    End(busPid);
    throw std::runtime_error("python3-dbusmock's logind did not come onto the bus");
}

// Asks the mock to emit the signal itself, so its sender is the owner of logind's name and it
// passes a receiver's match on that sender.
void MockLogind::EmitPrepareForSleep(bool sleeping)
{
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&arguments, "v", g_variant_new_boolean(sleeping));
    GError* error = nullptr;
    // The arguments travel as an array of variants next to their signature "b". g_variant_new uses
    // up the builder, and the call takes over the floating result, so only the reply needs an
    // unref.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, kLogind, "/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "EmitSignal",
        g_variant_new("(sssav)", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", &arguments), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("EmitSignal: " + message);
    }
    g_variant_unref(reply);
}

// Sends from the fixture's own connection. Path, interface and member match the real signal, but
// the sender is this connection's unique name, which does not own logind's name.
void MockLogind::EmitPrepareForSleepAsStranger(bool sleeping)
{
    g_dbus_connection_emit_signal(connection, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                  "PrepareForSleep", g_variant_new("(b)", sleeping), nullptr);
    // Emitting only queues the message. The flush returns once it is written to the bus, which
    // does not mean that a receiver has handled it yet.
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

}  // namespace TestSupport
