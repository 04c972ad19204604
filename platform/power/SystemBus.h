#pragma once

#include <gio/gio.h>

#include <string>

namespace Platform {

// The one way this program reaches logind: a D-Bus connection of its own to
// the system bus (DBUS_SYSTEM_BUS_ADDRESS when set, as everywhere in D-Bus),
// or, for tests, to a peer at `peerAddress` that speaks logind's interfaces.
// The caller owns the connection. Null when neither can be reached, or
// when `cancellable` (may be null) was cancelled; then `failure` says why.
// Thread-safe; blocks until connected, refused or cancelled.
GDBusConnection* ConnectToSystemBus(const std::string& peerAddress, GCancellable* cancellable, std::string* failure);

// The message of a GError, which is cleared; for failures to be told.
std::string TakeErrorText(GError*& error);

}  // namespace Platform
