#include "drivertools/DriverGenerations.h"
#include "drivertools/DriverResults.h"
#include "drivertools/DriverTools.h"
#include "platform/process/ChildProcess.h"
#include "platform/setup/SimulatedDeviceTree.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using TestSupport::ScopedEnvironment;

constexpr const char* kRules = "70-korvel-tessaly.rules";
constexpr const char* kRulesLine =
    "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"3a7e\", ATTR{idProduct}==\"0038\", "
    "TAG+=\"uaccess\"";

struct InstallerRun {
    int exitCode = -1;
    std::string output;
};

// A root of its own, named by the environment while it lives: driver store,
// sysfs without devices, udev rules directory, and a udevadm that notes its
// arguments and exits with the status in the file udevadm-status (0 when
// there is none).
struct InstallerRoot {
    InstallerRoot()
    {
        const fs::path script = root.Write(
            "udevadm", "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/udevadm-calls\"\n"
                       "exit $(cat \"$(dirname \"$0\")/udevadm-status\" 2>/dev/null || echo 0)\n");
        fs::permissions(script, fs::perms::owner_all);
    }

    InstallerRun Run() const
    {
        const std::string command = std::string("'") + KORVEL_DRIVER_INSTALLER + "' 2>&1";
        InstallerRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
            return run;
        char buffer[512];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.output.append(buffer, read);
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    size_t EntriesIn(const char* directory) const
    {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(root.Path() / directory), fs::directory_iterator()));
    }

    int VersionCheck(const std::wstring& packagedDate) const
    {
        Dromund::Setup::CDriverStore store(root.Path() / "store");
        Dromund::Setup::CSimulatedDeviceTree devices;
        Dromund::DriverTools::CDriverLog log([](const std::string&) {});
        Dromund::DriverTools::CDriverTools tools(store, devices, log, [] { return false; });
        return tools.VersionCheck(Dromund::DriverTools::WinUSBGeneration(), packagedDate);
    }

    TestSupport::TempDirectory root;
    ScopedEnvironment store{"KORVEL_DRIVER_STORE", (root.Path() / "store").string()};
    ScopedEnvironment sysfs{"KORVEL_SYSFS_ROOT", (root.Path() / "sys").string()};
    ScopedEnvironment rules{"KORVEL_UDEV_RULES_DIR", (root.Path() / "rules.d").string()};
    ScopedEnvironment udevadm{"KORVEL_UDEVADM", (root.Path() / "udevadm").string()};
};

class DriverInstaller : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the installer only works for root";
    }
};

TEST_F(DriverInstaller, AddsThePackageInstallsTheRulesAndHasUdevApplyThem)
{
    const InstallerRoot world;
    const TestSupport::TempDirectory& root = world.root;
    const InstallerRun run = world.Run();
    ASSERT_EQ(0, run.exitCode) << run.output;

    std::ifstream packaged(KORVEL_PACKAGED_INF, std::ios::binary);
    const std::string inf{std::istreambuf_iterator<char>(packaged), std::istreambuf_iterator<char>()};
    ASSERT_NE(std::string::npos, inf.find("DriverVer   = 04/09/2024,4.4.0.0"));
    ASSERT_NE(std::string::npos, inf.find("USB\\VID_3A7E&PID_0038"));
    EXPECT_EQ(inf, root.Read("store/oem0.inf"));
    EXPECT_EQ("korvelwinusb.inf\n", root.Read("store/oem0.inf.original-name"));
    // The store's copy is the WinUSB generation the program checks for.
    EXPECT_EQ(Dromund::DriverTools::kInstalledCurrent, world.VersionCheck(L"04/09/2024"));
    EXPECT_EQ(Dromund::DriverTools::kInstalledOlder, world.VersionCheck(L"04/10/2024"));

    const std::string rulesFile = root.Read(fs::path("rules.d") / kRules);
    EXPECT_NE(std::string::npos, rulesFile.find(kRulesLine)) << rulesFile;
    struct stat status {};
    ASSERT_EQ(0, ::stat((root.Path() / "rules.d" / kRules).c_str(), &status));
    EXPECT_EQ(0644u, status.st_mode & 07777);

    EXPECT_EQ("control --reload-rules\n"
              "trigger --action=add --subsystem-match=usb --attr-match=idVendor=3a7e --attr-match=idProduct=0038\n",
              root.Read("udevadm-calls"));
    for (const char* said : {"Added oem0.inf", "Installed the udev rules", "Reloading the udev rules",
                             "The Korvel USB Driver is installed."})
        EXPECT_NE(std::string::npos, run.output.find(said)) << said << "\n" << run.output;
}

TEST_F(DriverInstaller, ASecondRunFindsThePackageInPlaceAndChangesNothing)
{
    const InstallerRoot world;
    ASSERT_EQ(0, world.Run().exitCode);
    const std::string rulesBefore = world.root.Read(fs::path("rules.d") / kRules);
    const InstallerRun again = world.Run();
    ASSERT_EQ(0, again.exitCode) << again.output;
    EXPECT_NE(std::string::npos, again.output.find("Added oem0.inf")) << again.output;
    EXPECT_EQ(2u, world.EntriesIn("store")) << "oem0.inf and its original name, nothing more";
    EXPECT_EQ(1u, world.EntriesIn("rules.d")) << "no temporary file left behind";
    EXPECT_EQ(rulesBefore, world.root.Read(fs::path("rules.d") / kRules));
}

TEST_F(DriverInstaller, ReplacesALinkInPlaceOfTheRulesFileWithoutFollowingIt)
{
    const InstallerRoot world;
    const fs::path elsewhere = world.root.Write("elsewhere", "not rules");
    fs::create_directories(world.root.Path() / "rules.d");
    fs::create_symlink(elsewhere, world.root.Path() / "rules.d" / kRules);
    ASSERT_EQ(0, world.Run().exitCode);
    EXPECT_EQ("not rules", world.root.Read("elsewhere"));
    EXPECT_FALSE(fs::is_symlink(world.root.Path() / "rules.d" / kRules));
}

TEST_F(DriverInstaller, FailsWithExitCode1SayingWhy)
{
    struct Case {
        const char* name;
        const char* fileInTheWay;  // a file where the installer needs something else
        const char* content;
        const char* said;
    };
    const Case cases[] = {
        {"store cannot be made", "store", "a file", "the driver package could not be added (result 6)"},
        {"rules directory cannot be made", "rules.d", "a file", "cannot make"},
        {"udev refuses", "udevadm-status", "1", "failed with exit status 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstallerRoot world;
        world.root.Write(c.fileInTheWay, c.content);
        const InstallerRun run = world.Run();
        EXPECT_EQ(1, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.said)) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("is installed")) << run.output;
    }
}

TEST(DriverTemplate, RefusesAPlaceholderItDoesNotKnow)
{
    TestSupport::TempDirectory directory;
    const fs::path bad = directory.Write("bad.in", "ATTR{idVendor}==\"@KORVEL_VENDOR_IDD@\"\n");
    const Platform::ChildExit child =
        Platform::RunAndWait({KORVEL_DRIVER_TEMPLATE, bad.string(), (directory.Path() / "out").string()});
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(1, child.status);
}

}  // namespace
