#pragma once

#include <gio/gio.h>

#include <string>

namespace TestSupport {

// logind as python3-dbusmock's logind template plays it, on a private
// D-Bus daemon that stands in for the system bus. Both run as child
// processes of the test, without the test's preloads, and end with it.
// Give Address() to the code under test as DBUS_SYSTEM_BUS_ADDRESS.
// Throws std::runtime_error when either cannot be started.
class MockLogind {
public:
    MockLogind();
    ~MockLogind();
    MockLogind(const MockLogind&) = delete;
    MockLogind& operator=(const MockLogind&) = delete;

    const std::string& Address() const { return address; }
    // logind announces the coming sleep (true) or the wake-up (false).
    void EmitPrepareForSleep(bool sleeping);
    // The same signal sent by some other program on the bus.
    void EmitPrepareForSleepAsStranger(bool sleeping);

private:
    void WaitForLogindOnBus();

    GPid busPid = 0;
    GPid logindPid = 0;
    std::string address;
    GDBusConnection* connection = nullptr;
};

}  // namespace TestSupport
