#include "RunningProgram.h"
#include "tests/support/DriverStoreFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

constexpr int kRunTimeoutMs = 60000;
constexpr const char* kSuccess = "Update completed successfully.";

std::string LastLine(const std::string& output)
{
    const size_t end = output.find_last_not_of('\n');
    if (end == std::string::npos)
        return {};
    const size_t start = output.rfind('\n', end);
    return output.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(TerminalRun, ASimulatedUpdateEndsWithItsSuccessAndExitCode0)
{
    RunningProgram program({"--cli", "--simulate"});
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs)) << program.Output();
    EXPECT_EQ(kSuccess, LastLine(program.Output())) << program.Output();
    for (const char* step : {"OS to install: v1.08", "Your current OS is v1.07, build 340.", "Rebooting to update mode...",
                             "Freeing space for update...", "Sending update...", "Progress: 100%",
                             "Waiting for reboot to complete..."})
        EXPECT_NE(std::string::npos, program.Output().find(step)) << step;
}

TEST(TerminalRun, AnInstrumentLeftHalfWrittenByAnInterruptedUpdateIsUpdated)
{
    RunningProgram program({"--cli", "--simulate=half-written"});
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs)) << program.Output();
    EXPECT_EQ(kSuccess, LastLine(program.Output())) << program.Output();
    EXPECT_NE(std::string::npos, program.Output().find("Connected, but unable to get OS version and build."));
    EXPECT_EQ(std::string::npos, program.Output().find("Rebooting to update mode...")) << "already in update mode";
}

TEST(TerminalRun, FailuresExitWith1AfterSayingWhy)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
    };
    const Case cases[] = {
        {{"--cli", "--simulate=erase-nak=3"}, "Erase sector 3 failed"},
        {{"--cli", "--simulate=xfr-data-nak=2"}, "ERROR: Sending update failed."},
        {{"--cli", "--simulate=busy"},
         "Unable To Contact Tessaly\nUnable to contact the Tessaly connected to the USB-port. The instrument appears "
         "to be in use by another application."},
        {{"--cli", "--wait", "2"}, "ERROR: No Tessaly connected within 2 seconds."},
        {{"--cli", "--simulate=stay-in-os,reboot-ms=100"}, "ERROR: Synth is still not in update mode after reboot."},
        {{"--cli", "--wait", "2", "--simulate=reboot-ms=600000"},
         "Rebooting to update mode...\nYour Tessaly has not come back after restarting. Please unplug it and plug it "
         "in again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        RunningProgram program(c.arguments);
        EXPECT_EQ(1, program.WaitForExit(kRunTimeoutMs)) << program.Output();
        EXPECT_NE(std::string::npos, program.Output().find(c.said)) << program.Output();
        EXPECT_EQ(std::string::npos, program.Output().find(kSuccess));
    }
}

TEST(TerminalRun, AMissingOrOlderDriverGetsAHintAndTheProgramCarriesOn)
{
    constexpr const char* kHint = "It is recommended that you install the latest version of the Korvel USB Driver: "
                                  "start the program without --cli to install it.";
    using TestSupport::InstalledDriver;
    struct Case {
        const char* name;
        InstalledDriver installed;
        bool hinted;
    };
    const Case cases[] = {
        {"none installed", InstalledDriver::None, true},
        {"older installed", InstalledDriver::Older, true},
        {"current installed", InstalledDriver::Current, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::DriverStoreFixture store(c.installed, KORVEL_PACKAGED_INF);
        RunningProgram program({"--cli", "--wait", "1", "--root", store.RootPath().string()});
        EXPECT_EQ(1, program.WaitForExit(kRunTimeoutMs)) << program.Output();
        EXPECT_EQ(c.hinted, program.Output().find(kHint) != std::string::npos) << program.Output();
        EXPECT_NE(std::string::npos, program.Output().find("ERROR: No Tessaly connected within 1 seconds."))
            << "the hint stops nothing";
    }
}

TEST(TerminalRun, UsageErrorsExitWith2NamingTheProblem)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* named;
    };
    const Case cases[] = {
        {{"--cli", "--bogus"}, "bogus"},
        {{"--cli", "--simulate=erase-nak=3,nonsense"}, "nonsense"},
        {{"--cli", "--wait", "never"}, "wait"},
        {{"--cli", "--root="}, "root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        RunningProgram program(c.arguments);
        EXPECT_EQ(2, program.WaitForExit(kRunTimeoutMs));
        EXPECT_NE(std::string::npos, program.Output().find(c.named)) << program.Output();
    }
}

TEST(TerminalRun, VersionNamesTheProgramItsBuildAndTheOSItCarries)
{
    RunningProgram program({"--version"});
    EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs));
    EXPECT_EQ("Tessaly OS Update\nbuild 245\nOS image: v1.08, build 362\n", program.Output());
}

TEST(TerminalRun, CtrlCDuringAnUpdateAsksForASecondOne)
{
    RunningProgram program({"--cli", "--simulate=erase-ms=300"});
    ASSERT_TRUE(program.WaitForText("Freeing space for update...", kRunTimeoutMs)) << program.Output();
    program.Signal(SIGINT);
    ASSERT_TRUE(program.WaitForText("Press Ctrl-C again to quit.", kRunTimeoutMs)) << program.Output();
    EXPECT_TRUE(program.IsRunning());
    program.Signal(SIGINT);
    EXPECT_EQ(130, program.WaitForExit(kRunTimeoutMs)) << program.Output();
    EXPECT_EQ(std::string::npos, program.Output().find(kSuccess));
}

TEST(TerminalRun, CtrlCWhileWaitingForAnInstrumentQuitsAtOnce)
{
    RunningProgram program({"--cli"});
    ASSERT_TRUE(program.WaitForText("Please connect your Tessaly to the USB port.", kRunTimeoutMs));
    program.Signal(SIGINT);
    EXPECT_EQ(130, program.WaitForExit(kRunTimeoutMs)) << program.Output();
}

}  // namespace

TEST(TerminalRun, ListPrintsTheSimulatedInstrumentOrWhyItCannotBeUsed)
{
    struct Case {
        const char* simulation;
        const char* printed;
    };
    const Case cases[] = {
        {"--simulate",
         "slot 0: sim-usb:1-1:1:1.0\n"
         "  description        Tessaly\n"
         "  serial number      TSY-0245-0001\n"
         "  product ID         56\n"
         "  running program    OS v1.07, build 340\n"
         "  hardware revision  3\n"
         "  buffer size        49152 bytes\n"},
        {"--simulate=busy", "sim-usb:1-1:1:1.0: Device already opened by another application\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simulation);
        RunningProgram program({"--list", c.simulation});
        EXPECT_EQ(0, program.WaitForExit(kRunTimeoutMs));
        EXPECT_EQ(c.printed, program.Output());
    }
}
