// A system that tells of no device plugged in or pulled out: the probe that
// finds it out, and the host that looks every interval instead.
#include "platform/usb/PolledUSBHost.h"
#include "platform/usb/libusb/DeviceManagerProbe.h"
#include "sim/bus/ScriptedDevice.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/SimDevice.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Platform::USB::CPolledUSBHost;

// The column titles that open the table; the probe has to get past them to reach the socket rows.
constexpr const char* kHeading = "Num       RefCount Protocol Flags    Type St Inode Path\n";

TEST(DeviceManagerProbe, UdevRunsWhenItsControlSocketListens)
{
    struct Case {
        const char* name;
        const char* lines;
        bool running;
    };
    // The first two rows differ only in the flags, 00010000 against 00000000, so finding the
    // control socket's path is not enough to call udev running.
    const Case cases[] = {
        {"listening", "0000000000000000: 00000002 00000000 00010000 0005 01 21453 /run/udev/control\n", true},
        {"bound, nobody listening", "0000000000000000: 00000002 00000000 00000000 0005 01 21453 /run/udev/control\n",
         false},
        {"another socket", "0000000000000000: 00000002 00000000 00010000 0001 01 1144 /run/dbus/system_bus_socket\n",
         false},
        {"unbound sockets and a malformed line", "00000000c74e5d5b: 00000003 00000000 00000000 0001 03  1144\nx\n",
         false},
    };
    TestSupport::TempDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = (directory.Path() / "unix").string();
        std::ofstream(table) << kHeading << c.lines;
        EXPECT_EQ(c.running, Platform::USB::DeviceManagerIsRunning(table));
    }
    // An answer of false therefore takes a table that was read and showed no listening control
    // socket.
    EXPECT_TRUE(Platform::USB::DeviceManagerIsRunning((directory.Path() / "missing").string()))
        << "a table that cannot be read tells nothing";
}

// The count is atomic because the polling host can report a change while the test thread is
// reading it.
class CNoticeCount : public Platform::USB::IDeviceNoticeSink {
public:
    void OnDeviceChange() override { ++count; }
    std::atomic<int> count{0};
};

// Checks the condition before the deadline, so one that already holds returns at once; otherwise
// it looks again every 5 ms and gives up with false after about 2 s.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::shared_ptr<Sim::CSimDevice> AnyDevice()
{
    return std::make_shared<Sim::CSimDevice>(std::make_shared<Sim::CScriptedDevice>(Sim::SimDeviceIdentity{}),
                                             Sim::SimDriverFamily::WinUSB);
}

TEST(PolledUSBHost, TellsOfEveryArrivalAndDepartureTheBusKeepsQuietAbout)
{
    Sim::CSimBus bus;
    // With the bus silenced, a notice can come only from the host's own comparison of listings.
    bus.SilenceDeviceNotices(true);
    CNoticeCount notices;
    CPolledUSBHost host(bus, {"{class-a}", "{class-b}"}, 20ms);
    host.SetDeviceNoticeSink(&notices);

    // Long enough for several looks at 20 ms each, so a host that took its first listing for a
    // change would be caught here.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(0, notices.count) << "nothing changed";

    const std::string path = bus.Attach("{class-b}", AnyDevice());
    // Fatal, since the later counts of 1 and 2 build on this one.
    ASSERT_TRUE(WaitUntil([&] { return notices.count == 1; })) << "arrival";
    bus.Attach("{class-c}", AnyDevice());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(1, notices.count) << "a class it does not look at";
    bus.Detach(path);
    ASSERT_TRUE(WaitUntil([&] { return notices.count == 2; })) << "departure";

    std::vector<std::string> paths;
    ASSERT_EQ(0, host.ListInterfaces("{class-c}", &paths));
    EXPECT_EQ(1u, paths.size()) << "lists through to the bus";
}

TEST(PolledUSBHost, PassesOnTheNoticesTheHostStillGives)
{
    Sim::CSimBus bus;
    CNoticeCount notices;
    {
        // With no classes and an hour between looks, polling cannot account for a notice within
        // the test. The count is read right after Attach without waiting, so the bus's notice has
        // to be passed on before Attach returns.
        CPolledUSBHost host(bus, {}, 1h);
        host.SetDeviceNoticeSink(&notices);
        bus.Attach("{class-a}", AnyDevice());
        EXPECT_EQ(1, notices.count);
    }
    // The host was destroyed at the end of the block, while the bus and the sink live on; this
    // arrival must no longer reach the sink.
    bus.Attach("{class-a}", AnyDevice());
    EXPECT_EQ(1, notices.count) << "nothing after it is gone";
}

}  // namespace
