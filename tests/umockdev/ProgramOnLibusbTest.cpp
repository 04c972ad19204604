// The program itself, started as a child process under umockdev's preload:
// it shares this process's testbed, so its libusb finds the emulated
// instrument answered from here.
#include "EmulatedInstrument.h"
#include "HostFixture.h"

#include "UsbAccessGroup.h"
#include "platform/usb/libusb/DeviceManagerProbe.h"
#include "tests/support/RunningProgram.h"
#include "tests/unit/usb/SimInstruments.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>

using namespace UmockdevTest;

namespace {

// Bounds each single wait, for a text or for the exit, so that a hanging program fails the test;
// it is no measure of a normal run.
constexpr int kRunTimeoutMs = 60000;

// A file that cannot be opened gives an empty vector and no error, so the caller checks for that
// before comparing.
std::vector<uint8_t> ReferenceImage()
{
    std::ifstream file(TESSALY_REFERENCE_IMAGE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(ProgramOnLibusb, ListsTheEmulatedInstrumentOrNone)
{
    CEmulatedBus bus;
    {
        // The first run has ended before anything is plugged in, so it sees an empty bus.
        RunningProgram program({"--list"});
        EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs));
        EXPECT_EQ("No instrument found.\n", program.Output());
    }
    CEmulatedInstrument instrument(bus, 2);
    instrument.PlugIn();
    // Plugging in happens on the instrument's thread. The empty inspection returns once that
    // thread has done it; without it Path() could still be empty and the program could find
    // nothing.
    instrument.Inspect([](const Sim::CSimInstrument&) {});
    RunningProgram program({"--list"});
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs));
    // The instrument has default settings and identity, so only the path varies between runs.
    // 49152 is the 0xC000 the device reports as its buffer size.
    EXPECT_EQ("slot 0: " + instrument.Path() +
                  "\n"
                  "  description        Tessaly\n"
                  "  serial number      TSY-0245-0001\n"
                  "  product ID         56\n"
                  "  running program    OS v1.07, build 340\n"
                  "  hardware revision  3\n"
                  "  buffer size        49152 bytes\n",
              program.Output());
}

// Another of the maker's devices with a vendor interface is listed by libusb
// as ours are; the list names only what an update would take.
TEST(ProgramOnLibusb, TheListLeavesOutTheMakersOtherDevices)
{
    CEmulatedBus bus;
    Sim::SimDeviceIdentity other = UsbTest::InstrumentIdentity();
    // The product ID is what sets it apart: 57 here against the instrument's 56, with the same
    // vendor and the same kind of interface.
    other.productId = 57;
    other.product = "Vireo";
    PlugEchoingInstrument(bus, 3, UsbTest::MakeInstrument(other));
    {
        // Run with the other device alone first: it must count as no instrument at all, not just
        // give way to a real one.
        RunningProgram program({"--list"});
        EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs));
        EXPECT_EQ("No instrument found.\n", program.Output());
    }
    CEmulatedInstrument instrument(bus, 2);
    instrument.PlugIn();
    instrument.Inspect([](const Sim::CSimInstrument&) {});
    RunningProgram program({"--list", "--json"});
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs));
    const nlohmann::json list = nlohmann::json::parse(program.Output());
    // Fatal, because indexing a constant JSON array past its end is undefined.
    ASSERT_EQ(1u, list["instruments"].size()) << program.Output();
    EXPECT_EQ(instrument.Path(), list["instruments"][0]["path"]);
    EXPECT_EQ(56, list["instruments"][0]["productId"]);
}

TEST(ProgramOnLibusb, TheTerminalFrontEndUpdatesTheEmulatedInstrument)
{
    CEmulatedBus bus;
    CEmulatedInstrument instrument(bus, 2);
    RunningProgram program({"--cli", "--wait", "20"});
    // The instrument is plugged in only after the prompt, so the program must notice an arrival
    // and cannot find the device in its first look.
    ASSERT_TRUE(program.WaitForText("Please connect your Tessaly to the USB port.", kRunTimeoutMs)) << program.Output();
    instrument.PlugIn();
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs)) << program.Output();
    EXPECT_TRUE(std::regex_search(program.Output(), std::regex("Update completed successfully.\n$")))
        << program.Output();
    // Without udevd here the program looks every second, and says so once.
    const std::regex warning("Warning: no device manager \\(udevd\\) is running");
    const auto said = std::distance(std::sregex_iterator(program.Output().begin(), program.Output().end(), warning),
                                    std::sregex_iterator());
    // The expected count depends on the machine the test runs on: none with udevd running,
    // otherwise exactly one, however often the program looked.
    EXPECT_EQ(Platform::USB::DeviceManagerIsRunning() ? 0 : 1, said) << program.Output();

    const std::vector<uint8_t> image = ReferenceImage();
    ASSERT_FALSE(image.empty());
    instrument.Inspect([&](const Sim::CSimInstrument& simulated) {
        // The count is kept by the simulated instrument, so it shows the restarts that really took
        // place and not what the program printed.
        EXPECT_EQ(2u, simulated.RebootCount());
        const std::vector<uint8_t>& flash = simulated.Flash().Contents();
        // The flash may be larger than the image, and only its beginning is compared. The size
        // check keeps std::equal from reading past the flash; when it fails it leaves just this
        // lambda.
        ASSERT_GE(flash.size(), image.size());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    });
}

TEST(ProgramOnLibusb, TheTerminalFrontEndGivesUpWhenNoInstrumentComes)
{
    CEmulatedBus bus;
    RunningProgram program({"--cli", "--wait", "1"});
    // Nothing is ever plugged in, so the one-second wait runs out and the program reports it with
    // exit code 1.
    EXPECT_EQ(1, program.WaitForExit(kRunTimeoutMs));
    EXPECT_NE(std::string::npos, program.Output().find("ERROR: No Tessaly connected within 1 second."))
        << program.Output();
}

// The program started without the right to ignore file permissions, as a
// user without the access rule would be.
class RefusedProgram : public HostTest {
protected:
    // Gives the command to put before the program. An ordinary user needs none. Root loses two
    // capabilities from the bounding set, which limits what a newly executed program can regain,
    // so file permissions apply to the child even though it still runs as root.
    std::vector<std::string> AsAUser() const
    {
        if (::geteuid() != 0)
            return {};
        return {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"};
    }
};

TEST_F(RefusedProgram, TheTerminalAndTheListNameTheInstrumentAndTheCommandThatGrantsAccess)
{
    // Only root needs setpriv; an ordinary user is refused by the node's permissions alone and
    // goes on.
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv to drop the rights";
    CEmulatedBus::Plugged device = PlugEchoingInstrument(bus, 2);
    bus.DenyPermission(device, true);
    // Names both the device node, whose permissions are at fault, and the interface path the
    // program uses for the device.
    const std::string refusal =
        "Unable to open device: Permission denied: " + device.devnode + " (" + device.InterfacePath() + ")\n";
    // No installer below that root: the advice says how to get one.
    const std::string command = "No korvel-driver-installer is installed: install the package tessaly-os-update-cli";
    {
        const auto started = std::chrono::steady_clock::now();
        RunningProgram program({"--cli", "--wait", "60", "--root", "/nonexistent/root"}, AsAUser());
        EXPECT_EQ(1, program.WaitForExit(kRunTimeoutMs)) << program.Output();
        // Far below the 60 seconds of --wait: a refused instrument must end the run early, not be
        // waited for like an absent one.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "not after --wait";
        const std::string group = UsbAccess::kGroup;
        // The group can be empty, and the advice then points to the README, since there is no
        // group to name in a usermod command.
        const std::string seatless =
            group.empty() ? "see the README for a group of your own" : "(sudo usermod -aG " + group + " $USER)";
        for (const std::string& said : {refusal, command, seatless})
            EXPECT_NE(std::string::npos, program.Output().find(said)) << said << "\n" << program.Output();
    }
    RunningProgram list({"--list", "--root", "/nonexistent/root"}, AsAUser());
    // Unlike the update, the list succeeds in spite of the refusal; position 0 below means that
    // its output opens with it.
    EXPECT_EQ(0, list.WaitForExit(kRunTimeoutMs)) << list.Output();
    EXPECT_EQ(0u, list.Output().find(refusal)) << list.Output();
    EXPECT_NE(std::string::npos, list.Output().find(command)) << list.Output();
}

// Another of the maker's devices that this user may not open (the rule
// covers the instrument alone), plugged in while an update runs: its refusal
// is another device's, and cuts the update off nowhere.
TEST_F(RefusedProgram, AnotherDevicesRefusalDuringAnUpdateLeavesTheUpdateAlone)
{
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv to drop the rights";
    CEmulatedInstrument instrument(bus, 2, Sim::SimSettings::Realistic());
    RunningProgram program({"--cli", "--wait", "20", "--root", "/nonexistent/root"}, AsAUser());
    ASSERT_TRUE(program.WaitForText("Please connect your Tessaly to the USB port.", kRunTimeoutMs)) << program.Output();
    instrument.PlugIn();
    // This text shows that the update is under way, so the other device arrives in the middle of
    // it and not during the search for an instrument.
    ASSERT_TRUE(program.WaitForText("Freeing space for update...", kRunTimeoutMs)) << program.Output();
    Sim::SimDeviceIdentity other = UsbTest::InstrumentIdentity();
    other.productId = 57;
    other.product = "Vireo";
    CEmulatedBus::Plugged device = PlugEchoingInstrument(bus, 3, UsbTest::MakeInstrument(other));
    bus.DenyPermission(device, true);
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs)) << program.Output();
    // Both checks are needed: the update must finish, and the other device's refusal must not
    // appear in the output either.
    EXPECT_NE(std::string::npos, program.Output().find("Update completed successfully.")) << program.Output();
    EXPECT_EQ(std::string::npos, program.Output().find("Permission denied")) << program.Output();
}

}  // namespace
