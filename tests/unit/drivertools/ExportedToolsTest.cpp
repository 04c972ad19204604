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
// The usual number of nobody on Linux, used as both user and group. As a number it needs no
// look-up in the user database by the forked child.
constexpr uid_t kNobody = 65534;

class ExportedTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here
        // with the text of dlerror and not in the middle of a test. RTLD_LOCAL leaves its symbols
        // reachable through Symbol alone.
        library = ::dlopen(KORVEL_DRIVER_TOOLS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library) << ::dlerror();
    }
    // GoogleTest calls TearDown even when the assertion in SetUp has failed, and library is still
    // null then.
    void TearDown() override
    {
        if (library)
            ::dlclose(library);
    }
    void* Symbol(const char* name) { return ::dlsym(library, name); }

    // A version check in a child process, as `nobody` when asked to drop the
    // rights, with $KORVEL_DRIVER_STORE naming the world's store.
    int CheckInChild(const DriverToolsWorld& world, const char* name, bool dropRights)
    {
        // Text waiting in the stdio buffers would be copied into the child by fork and could come
        // out twice.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        // The child leaves through _exit, so it runs none of the test program's exit handlers. The
        // environment variable is set here and the parent's environment stays as it was.
        if (child == 0) {
            // The group has to go first: once setuid has given up root, setgid would be refused.
            // If either fails, the child ends with 100 instead of running the check with root's
            // rights, under which the variable is not followed.
            if (dropRights && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(100);
            ::setenv("KORVEL_DRIVER_STORE", world.StorePath("").c_str(), 1);
            ::_exit(reinterpret_cast<VersionCheck>(Symbol(name))(L"04/09/2024"));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // An exit status carries only the low 8 bits, so a result comes through unchanged only
        // between 0 and 255. A child ended by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void* library = nullptr;
};

struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Takes the rights away: runs a program as `nobody` (possible only when the
// tests run as root).
constexpr const char* kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups";

// Runs the front end on the system below the world's root, started by
// launcher (a command put before it) when one is given.
ToolRun RunTool(const DriverToolsWorld& world, const std::string& arguments, const std::string& launcher = "")
{
    std::string command = launcher.empty() ? "" : launcher + " ";
    // The arguments go in unquoted so that one string can hold a tool and its parameters; a caller
    // who passes a path has to quote it. The redirection puts the log and the error messages into
    // one text.
    command += std::string(KORVEL_DRIVER_TOOL) + " --root '" + world.root.Path().string() + "' " + arguments + " 2>&1";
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
    for (const char* name :
         {"KorvelWinUSBVersionCheck", "KorvelUSB64VersionCheck", "KorvelCDVersionCheck", "RemoveKorvelWinUSB",
          "RemoveKorvelUSB64", "RemoveKorvelCD", "InstallDriver", "RescanPlugAndPlayDevices", "Dummy"})
        EXPECT_NE(nullptr, Symbol(name)) << name;
    // The mangled name of CDriverTools::VersionCheck. It has to follow that method's signature,
    // because dlsym answers null for a misspelt name just as it does for a hidden one.
    EXPECT_EQ(nullptr, Symbol("_ZN7Dromund11DriverTools12CDriverTools12VersionCheckERKNS0_16DriverGenerationERKNSt7__"
                              "cxx1112basic_stringIwSt11char_traitsIwESaIwEEE"))
        << "internals stay hidden";
    EXPECT_EQ(Dromund::DriverTools::kDummyResult, reinterpret_cast<Tool>(Symbol("Dummy"))());
    // A null date comes back as a failure; the exported function must not follow the pointer.
    EXPECT_EQ(Dromund::DriverTools::kFailure, reinterpret_cast<VersionCheck>(Symbol("KorvelCDVersionCheck"))(nullptr));
}

// The environment may move the store for a user (that root and a process on
// someone else's behalf take no path from it is SystemPlaces' to show: here
// it would mean reading the machine's own store).
TEST_F(ExportedTools, EachVersionCheckLooksForItsOwnGenerationWhereTheEnvironmentSays)
{
    // Only root has rights to drop, and root's own check would pass over the environment. Any
    // other user runs the check as they are.
    const bool dropRights = ::geteuid() == 0;
    DriverToolsWorld world;
    world.Install("oem1.inf", "korvelcd.inf",
                  "[Version]\nDriverVer = 01/01/2030\n[Strings]\nDesc = \"Korvel USB Composite Device\"\n");
    // Without these bits nobody might not get through the temporary directory to the store below
    // it.
    std::filesystem::permissions(world.root.Path(),
                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    using namespace Dromund::DriverTools;
    // The store holds one INF, for the CD generation. Its year 2030 is later than the 2024 asked
    // for, so current also covers a newer driver. The other two checks find nothing of their own,
    // and a missing driver counts as older.
    EXPECT_EQ(kInstalledCurrent, CheckInChild(world, "KorvelCDVersionCheck", dropRights));
    EXPECT_EQ(kInstalledOlder, CheckInChild(world, "KorvelWinUSBVersionCheck", dropRights));
    EXPECT_EQ(kInstalledOlder, CheckInChild(world, "KorvelUSB64VersionCheck", dropRights));
}

TEST(DriverToolCommand, PrintsTheLogAndExitsWithTheResult)
{
    DriverToolsWorld world;
    world.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("04/09/2023"));
    const ToolRun check = RunTool(world, "winusb-version-check 04/09/2024");
    EXPECT_EQ(Dromund::DriverTools::kInstalledOlder, check.exitCode);
    // DriverVer and the argument put the month first, the log puts the day first: 04/09/2023 is
    // printed as 09-04-2023.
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
    world.root.Write("etc/udev/rules.d/70-korvel-tessaly.rules", "TAG+=\"uaccess\"\n");
    // This file shares the directory with the installer's rules and the next one shares their
    // name. Only the file that matches in both may go.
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
    EXPECT_EQ(0, RunTool(world, "remove-winusb").exitCode) << "nothing left to remove is no failure";
}

// Whoever asked pkexec or sudo for the rights would choose which store and
// which devices root changes.
TEST(DriverToolCommand, OnSomeoneElsesBehalfARootIsRefusedAndNothingIsDone)
{
    const struct {
        const char* name;
        const char* launcher;
        bool needsRoot;
    } callers[] = {
        {"through pkexec", "env PKEXEC_UID=1000", false},
        {"through sudo", "env SUDO_UID=1000", false},
        {"with a real user of its own", "setpriv --ruid=65534", true},
    };
    for (const auto& caller : callers) {
        SCOPED_TRACE(caller.name);
        if (caller.needsRoot && ::geteuid() != 0)
            continue;
        // Both tools use the same store one after the other: since neither may change anything,
        // the second starts from the same state as the first.
        DriverToolsWorld world;
        world.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024"));
        world.root.Write("package.inf", WinUSBInf("04/09/2025"));
        // One tool would take a driver away and the other would add one, so a change in either
        // direction would be seen.
        for (const std::string& tool : std::vector<std::string>{
                 "remove-winusb", "install-driver '" + world.root.Path().string() + "/package.inf'"}) {
            const ToolRun run = RunTool(world, tool, caller.launcher);
            EXPECT_EQ(Dromund::DriverTools::kFailure, run.exitCode) << run.output;
            EXPECT_NE(std::string::npos, run.output.find("--root is refused")) << run.output;
            EXPECT_TRUE(world.InStore("oem1.inf")) << tool;
            EXPECT_FALSE(world.InStore("oem2.inf")) << tool;
        }
    }
}

TEST(DriverToolCommand, WithoutRootNothingIsRemoved)
{
    DriverToolsWorld world;
    world.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024"));
    const bool root = ::geteuid() == 0;
    // Run as root without setpriv, the tool would really have the rights whose absence is tested,
    // so the test is skipped.
    if (root && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv to drop the rights";
    std::filesystem::permissions(world.root.Path(),
                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const ToolRun run = RunTool(world, "remove-winusb", root ? kAsNobody : "");
    EXPECT_EQ(Dromund::DriverTools::kFailure, run.exitCode);
    // The whole output is this one line, so the tool stops at the check of its rights before it
    // logs any step of the removal.
    EXPECT_EQ("Process is not elevated to administrator, which is required for this function. Aborting\n", run.output);
    EXPECT_TRUE(world.InStore("oem1.inf"));
}

}  // namespace
