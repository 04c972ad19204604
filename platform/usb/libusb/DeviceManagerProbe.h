#pragma once

#include <string>

namespace Platform::USB {

constexpr const char* kUnixSocketTable = "/proc/net/unix";
constexpr const char* kUdevControlSocket = "/run/udev/control";

// Whether the system's device manager (udevd) runs. libusb on Linux hears of
// devices plugged in and pulled out only through udevd's broadcasts, and
// still claims hotplug support when no udevd runs (a container, a minimal
// system). A running udevd listens on its control socket, which the kernel's
// table of Unix sockets shows to every user; the socket's file alone may
// outlive udevd. Nobody is connected to here: udevd would log the visit. A
// table that cannot be read tells nothing, and udevd is taken to run.
bool DeviceManagerIsRunning(const std::string& socketTable = kUnixSocketTable,
                            const std::string& controlSocket = kUdevControlSocket);

}  // namespace Platform::USB
