// The shared library and the command-line front end, run as other programs
// run them: through the environment's roots and the process's own rights.
#include "DriverToolsWorld.h"
#include "drivertools/DriverResults.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using VersionCheck = int32_t (*)(const wchar_t*);
using Tool = int32_t (*)();

class ExportedTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = ::dlopen(KORVEL_DRIVER_TOOLS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library_) << ::dlerror();
    }
    void TearDown() override
    {
        if (library_)
            ::dlclose(library_);
    }
    void* Symbol(const char* name) { return ::dlsym(library_, name); }

    void* library_ = nullptr;
};

struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Runs the front end with the roots of `world`, as `nobody` when asked to
// drop the rights (possible only when the tests run as root).
ToolRun RunTool(const DriverToolsWorld& world, const std::string& arguments, bool dropRights = false)
{
    std::string command = "KORVEL_DRIVER_STORE='" + (world.root.Path() / "store").string() +
                          "' KORVEL_SYSFS_ROOT='" + world.root.Path().string() + "' ";
    if (dropRights)
        command += "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    command += std::string(KORVEL_DRIVER_TOOL) + " " + arguments + " 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    size_t count = 0;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), count);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST_F(ExportedTools, ExportsTheNineFunctions)
{
    for (const char* name : {"KorvelWinUSBVersionCheck", "KorvelUSB64VersionCheck", "KorvelCDVersionCheck",
                             "RemoveKorvelWinUSB", "RemoveKorvelUSB64", "RemoveKorvelCD", "InstallDriver",
                             "RescanPlugAndPlayDevices", "Dummy"})
        EXPECT_NE(nullptr, Symbol(name)) << name;
    EXPECT_EQ(nullptr, Symbol("_ZN7Dromund11DriverTools12CDriverTools12VersionCheckERKNS0_16DriverGenerationERKNSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEE"))
        << "internals stay hidden";
    EXPECT_EQ(Dromund::DriverTools::kDummyResult, reinterpret_cast<Tool>(Symbol("Dummy"))());
}

TEST_F(ExportedTools, EachVersionCheckLooksForItsOwnGeneration)
{
    DriverToolsWorld world;
    world.Install("oem1.inf", "korvelcd.inf",
                  "[Version]\nDriverVer = 01/01/2030\n[Strings]\nDesc = \"Korvel USB Composite Device\"\n");
    ::setenv("KORVEL_DRIVER_STORE", (world.root.Path() / "store").c_str(), 1);
    const auto check = [&](const char* name) {
        return reinterpret_cast<VersionCheck>(Symbol(name))(L"04/09/2024");
    };
    EXPECT_EQ(Dromund::DriverTools::kInstalledCurrent, check("KorvelCDVersionCheck"));
    EXPECT_EQ(Dromund::DriverTools::kInstalledOlder, check("KorvelWinUSBVersionCheck"));
    EXPECT_EQ(Dromund::DriverTools::kInstalledOlder, check("KorvelUSB64VersionCheck"));
    EXPECT_EQ(Dromund::DriverTools::kFailure, reinterpret_cast<VersionCheck>(Symbol("KorvelCDVersionCheck"))(nullptr));
    ::unsetenv("KORVEL_DRIVER_STORE");
}

TEST(DriverToolCommand, PrintsTheLogAndExitsWithTheResult)
{
    DriverToolsWorld world;
    const ToolRun check = RunTool(world, "winusb-version-check 04/09/2024");
    EXPECT_EQ(Dromund::DriverTools::kInstalledOlder, check.exitCode);
    EXPECT_EQ("Installed version of korvelwinusb.inf: 01-01-1900, Packaged version: 09-04-2024\n", check.output);
    EXPECT_EQ(Dromund::DriverTools::kDummyResult, RunTool(world, "dummy").exitCode);
    EXPECT_NE(0, RunTool(world, "no-such-tool").exitCode);
    const ToolRun help = RunTool(world, "--help");
    EXPECT_EQ(0, help.exitCode);
    for (const char* name : {"winusb-version-check", "usb64-version-check", "cd-version-check", "remove-winusb",
                             "remove-usb64", "remove-cd", "install-driver", "rescan", "dummy"})
        EXPECT_NE(std::string::npos, help.output.find(name)) << name;
}

TEST(DriverToolCommand, WithoutRootNothingIsRemoved)
{
    DriverToolsWorld world;
    world.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024"));
    const bool root = ::geteuid() == 0;
    if (root && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv to drop the rights";
    const ToolRun run = RunTool(world, "remove-winusb", root);
    EXPECT_EQ(Dromund::DriverTools::kFailure, run.exitCode);
    EXPECT_EQ("Process is not elevated to administrator, which is required for this function. Aborting\n",
              run.output);
    EXPECT_TRUE(world.InStore("oem1.inf"));
}

}  // namespace
