// The shared library and the command-line front end, run as other programs
// run them: with the process's own rights, at the places given by --root or,
// for a caller that is not root, by the environment.
#include "DriverToolsWorld.h"
#include "drivertools/DriverResults.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

using VersionCheck = int32_t (*)(const wchar_t*);
using Tool = int32_t (*)();
// Serves as both the user and the group ID when a child gives up its rights.
constexpr uid_t kNobody = 65534;

// Opens the library at run time instead of linking against it, so a function that is not exported
// shows up as a null symbol rather than as a build error.
class ExportedTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves undefined functions at once, so a missing dependency fails here and
        // not in the middle of a later call.
        library = ::dlopen(KORVEL_DRIVER_TOOLS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library) << ::dlerror();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when the handle is still null.
        if (library)
            ::dlclose(library);
    }
    void* Symbol(const char* name) { return ::dlsym(library, name); }

    // A version check in a child process, as `nobody` when asked to drop the
    // rights, with $KORVEL_DRIVER_STORE naming the world's store.
    int CheckInChild(const DriverToolsWorld& world, const char* name, bool dropRights)
    {
        // The child inherits a copy of whatever stdio still holds, so the buffers are emptied
        // before the fork.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        // The child leaves through _exit, which skips exit handlers and buffered output that
        // belong to the parent's test run.
        if (child == 0) {
            // The group has to change first: once the user ID is dropped, the process may no
            // longer change its group. Exit code 100 marks a failed drop.
            if (dropRights && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(100);
            ::setenv("KORVEL_DRIVER_STORE", world.StorePath("").c_str(), 1);
            ::_exit(reinterpret_cast<VersionCheck>(Symbol(name))(L"04/09/2024"));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // An exit status carries only the low eight bits of the result, so this works for small
        // non-negative codes. A child ended by a signal gives -1, which no exit status can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void* library = nullptr;
};

struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Runs the front end on the system below the world's root, as `nobody` when
// asked to drop the rights (possible only when the tests run as root).
ToolRun RunTool(const DriverToolsWorld& world, const std::string& arguments, bool dropRights = false)
{
    std::string command;
    if (dropRights)
        command += "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    // The quotes keep a root path with spaces in one piece, and standard error is merged in so
    // that output holds both streams.
    command += std::string(KORVEL_DRIVER_TOOL) + " --root '" + world.root.Path().string() + "' " + arguments + " 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    // The exit code keeps its initial -1, which a finished tool cannot return.
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    size_t count = 0;
    // Reading to the end before closing keeps the tool from blocking on a full pipe and its last
    // lines from being lost.
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), count);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, from which the exit code has to be extracted.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST_F(ExportedTools, ExportsTheNineFunctions)
{
    for (const char* name :
         {"KorvelWinUSBVersionCheck", "KorvelUSB64VersionCheck", "KorvelCDVersionCheck", "RemoveKorvelWinUSB",
          "RemoveKorvelUSB64", "RemoveKorvelCD", "InstallDriver", "RescanPlugAndPlayDevices", "Dummy"})
        EXPECT_NE(nullptr, Symbol(name)) << name;
    // An internal C++ member under its mangled name; finding it would mean that the library
    // exports more than the plain names above.
    EXPECT_EQ(nullptr, Symbol("_ZN7Dromund11DriverTools12CDriverTools12VersionCheckERKNS0_16DriverGenerationERKNSt7__"
                              "cxx1112basic_stringIwSt11char_traitsIwESaIwEEE"))
        << "internals stay hidden";
    EXPECT_EQ(Dromund::DriverTools::kDummyResult, reinterpret_cast<Tool>(Symbol("Dummy"))());
    // A null version string must come back as a failure result instead of being read.
    EXPECT_EQ(Dromund::DriverTools::kFailure, reinterpret_cast<VersionCheck>(Symbol("KorvelCDVersionCheck"))(nullptr));
}

// The environment may move the store for a user; a process running as root
// takes no path from it.
TEST_F(ExportedTools, EachVersionCheckLooksForItsOwnGenerationWhereTheEnvironmentSaysUnlessRoot)
{
    // Only root can switch the child to another user, and the test needs both kinds of caller.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to compare root with a user";
    // The root case at the end must find no package, so a store already at the system's own place
    // could change its answer.
    if (std::filesystem::exists("/var/lib/korvel/driver-store"))
        GTEST_SKIP() << "this system has a driver store of its own";
    DriverToolsWorld world;
    world.Install("oem1.inf", "korvelcd.inf",
                  "[Version]\nDriverVer = 01/01/2030\n[Strings]\nDesc = \"Korvel USB Composite Device\"\n");
    // The child running as nobody has to enter and read the temporary root, which belongs to the
    // user running the tests.
    std::filesystem::permissions(world.root.Path(),
                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    using namespace Dromund::DriverTools;
    // The installed date in 2030 is later than the 04/09/2024 the child asks about, so this
    // generation counts as current. The other two find no package of their own and report older,
    // the same answer root gets when it looks elsewhere.
    EXPECT_EQ(kInstalledCurrent, CheckInChild(world, "KorvelCDVersionCheck", true));
    EXPECT_EQ(kInstalledOlder, CheckInChild(world, "KorvelWinUSBVersionCheck", true));
    EXPECT_EQ(kInstalledOlder, CheckInChild(world, "KorvelUSB64VersionCheck", true));
    EXPECT_EQ(kInstalledOlder, CheckInChild(world, "KorvelCDVersionCheck", false)) << "root ignored the environment";
}

TEST(DriverToolCommand, PrintsTheLogAndExitsWithTheResult)
{
    DriverToolsWorld world;
    world.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("04/09/2023"));
    const ToolRun check = RunTool(world, "winusb-version-check 04/09/2024");
    EXPECT_EQ(Dromund::DriverTools::kInstalledOlder, check.exitCode);
    // Dates go in month first and are logged day first: 04/09/2023 appears as 09-04-2023.
    EXPECT_EQ("Installed version of korvelwinusb.inf: 09-04-2023, Packaged version: 09-04-2024\n", check.output);
    EXPECT_EQ(Dromund::DriverTools::kDummyResult, RunTool(world, "dummy").exitCode);
    EXPECT_NE(0, RunTool(world, "no-such-tool").exitCode);
    const ToolRun help = RunTool(world, "--help");
    EXPECT_EQ(0, help.exitCode);
    for (const char* name : {"winusb-version-check", "usb64-version-check", "cd-version-check", "remove-winusb",
                             "remove-usb64", "remove-cd", "install-driver", "rescan", "dummy", "--root"})
        EXPECT_NE(std::string::npos, help.output.find(name)) << name;
}

TEST(DriverToolCommand, RemoveWinUSBTakesTheRulesTheInstallerWroteAndNothingElse)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "removal needs root";
    DriverToolsWorld world;
    world.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024"));
    // Of these three files only this one may go. The second differs in name, and the third has the
    // same name but lies under usr/lib instead of etc.
    world.root.Write("etc/udev/rules.d/70-korvel-tessaly.rules", "TAG+=\"uaccess\"\n");
    world.root.Write("etc/udev/rules.d/69-other.rules", "\n");
    world.root.Write("usr/lib/udev/rules.d/70-korvel-tessaly.rules", "TAG+=\"uaccess\"\n");
    const ToolRun run = RunTool(world, "remove-winusb");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_FALSE(world.InStore("oem1.inf"));
    EXPECT_FALSE(std::filesystem::exists(world.root.Path() / "etc/udev/rules.d/70-korvel-tessaly.rules"));
    EXPECT_TRUE(std::filesystem::exists(world.root.Path() / "etc/udev/rules.d/69-other.rules"));
    EXPECT_TRUE(std::filesystem::exists(world.root.Path() / "usr/lib/udev/rules.d/70-korvel-tessaly.rules"))
        << "the package's own rules are the package manager's";
    EXPECT_NE(std::string::npos, run.output.find("Removed udev rules " + world.root.Path().string() +
                                                 "/etc/udev/rules.d/70-korvel-tessaly.rules\n"))
        << run.output;
    // The second run starts with the package and the rules file already gone.
    EXPECT_EQ(0, RunTool(world, "remove-winusb").exitCode) << "nothing left to remove is no failure";
}

TEST(DriverToolCommand, WithoutRootNothingIsRemoved)
{
    DriverToolsWorld world;
    world.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024"));
    // An ordinary user lacks the rights already, so they are dropped only when the tests run as
    // root.
    const bool root = ::geteuid() == 0;
    if (root && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv to drop the rights";
    // Without this the tool, once running as nobody, might fail on the directory instead of on its
    // missing rights.
    std::filesystem::permissions(world.root.Path(),
                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const ToolRun run = RunTool(world, "remove-winusb", root);
    EXPECT_EQ(Dromund::DriverTools::kFailure, run.exitCode);
    EXPECT_EQ("Process is not elevated to administrator, which is required for this function. Aborting\n", run.output);
    EXPECT_TRUE(world.InStore("oem1.inf"));
}

}  // namespace
