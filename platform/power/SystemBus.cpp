#include "SystemBus.h"

namespace Platform {

std::string TakeErrorText(GError*& error)
{
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

// A connection of our own rather than GIO's shared one: that one ends the
// process when the bus goes away, and it outlives whoever opened it.
GDBusConnection* ConnectToSystemBus(const std::string& peerAddress, GCancellable* cancellable, std::string* failure)
{
    GError* error = nullptr;
    GDBusConnection* connection = nullptr;
    if (peerAddress.empty()) {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, cancellable, &error);
        if (address != nullptr) {
            connection = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, cancellable, &error);
            g_free(address);
        }
    } else {
        connection = g_dbus_connection_new_for_address_sync(
            peerAddress.c_str(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, cancellable, &error);
    }
    if (connection == nullptr)
        *failure = TakeErrorText(error);
    return connection;
}

}  // namespace Platform
