#pragma once

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A D-Bus peer that answers logind's Manager.Inhibit like logind does: with
// the write end of a pipe as the lock. The lock is released when every copy
// of that end is closed, which the read end kept here sees as end of file.
// Serves on its own thread and GLib main context.
class FakeLogind {
public:
    struct Request {
        std::string what;
        std::string who;
        std::string why;
        std::string mode;
    };

    FakeLogind();
    ~FakeLogind();

    std::string Address() const { return address; }
    std::vector<Request> Requests();
    // Whether the n-th lock handed out is still held, waiting up to
    // waitMs for it to be released.
    bool IsHeld(size_t lock, int waitMs);

private:
    static gboolean OnNewConnection(GDBusServer* server, GDBusConnection* connection, gpointer self);
    static void OnMethodCall(GDBusConnection* connection, const gchar* sender, const gchar* path,
                             const gchar* interface, const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    void Serve();

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusServer* server = nullptr;
    GDBusNodeInfo* node = nullptr;
    std::string address;
    std::thread thread;
    std::mutex mutex;
    std::vector<Request> requests;
    std::vector<int> lockReadEnds;
    std::vector<GDBusConnection*> connections;
};
