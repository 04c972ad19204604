#include "UsbAccessGroup.h"
#include "drivers/installer/DriverPackageInstaller.h"
#include "drivertools/DriverGenerations.h"
#include "drivertools/DriverResults.h"
#include "drivertools/DriverTools.h"
#include "platform/process/ChildProcess.h"
#include "platform/setup/SimulatedDeviceTree.h"
#include "platform/setup/SystemPlaces.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Of two rules files with the same name, udev reads only the one in etc/udev/rules.d and ignores
// the one in usr/lib/udev/rules.d. That is why the tests put this one name into both directories.
constexpr const char* kRules = "70-korvel-tessaly.rules";
// The rule, with the group the build names, if any.
const std::string kRulesLine =
    std::string(
        "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"3a7e\", ATTR{idProduct}==\"0038\", "
        "MODE=\"0660\", ") +
    (std::string(UsbAccess::kGroup).empty() ? "" : "GROUP=\"" + std::string(UsbAccess::kGroup) + "\", ") +
    "TAG+=\"uaccess\"";
// This path and the two below have no leading slash on purpose: joining an absolute path to the
// root with operator/ would drop the root and point at the machine's own directories.
constexpr const char* kStore = "var/lib/korvel/driver-store";
constexpr const char* kLocalRules = "etc/udev/rules.d";
constexpr const char* kPackagedRules = "usr/lib/udev/rules.d";
constexpr const char* kNotRunning = "udev is not running";
constexpr const char* kNextStart = "the rules take effect when udev next starts.";

// An exitCode of -1 means that no exit status was obtained. A process can only exit with 0 to 255,
// so -1 never passes for a real result.
struct InstallerRun {
    int exitCode = -1;
    std::string output;
};

// Looks at a link itself rather than at its target. The mask drops the file type and keeps the
// permission bits together with setuid, setgid and sticky: 0100644 becomes 0644, while a directory
// with setgid gives 02755 and fails a comparison with 0755. When lstat fails, the test is marked
// failed and 0 comes back.
mode_t ModeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &status)) << path;
    return status.st_mode & 07777;
}

// A system root of its own, given to the installer with --root. It holds a
// udevadm in its place that notes its arguments and exits with the status in
// the file udevadm-status (0 when there is none): the installer never runs
// it, since what runs as root comes from the system's own directories, but
// an installer built in the test with these places does.
struct InstallerRoot {
    InstallerRoot()
    {
        // The script finds the root from its own path: for <root>/usr/bin/udevadm, dirname gives
        // <root>/usr/bin and /../.. leads back to <root>. Each call appends one line, so
        // udevadm-calls keeps both the number and the order of the calls.
        const fs::path script = root.Write("usr/bin/udevadm",
                                           "#!/bin/sh\nroot=\"$(dirname \"$0\")/../..\"\n"
                                           "echo \"$*\" >> \"$root/udevadm-calls\"\n"
                                           "exit $(cat \"$root/udevadm-status\" 2>/dev/null || echo 0)\n");
        // Sets mode 0700; without the execute bit the installer could not start the script.
        fs::permissions(script, fs::perms::owner_all);
    }

    // The installer of the program, built here with the places below the
    // root and the stand-in udevadm.
    InstallerRun RunWithUdevadm() const
    {
        Platform::Setup::CSystemPlaces places = Platform::Setup::CSystemPlaces::UnderRoot(root.Path());
        // Must follow UnderRoot, which builds the whole set of places; this then replaces a single
        // one, and the rest stay below the root.
        places.udevadm = root.Path() / "usr/bin/udevadm";
        // One stream serves as both of the installer's outputs, so the text is collected in one
        // place, as 2>&1 does for Run.
        std::FILE* said = std::tmpfile();
        InstallerRun run;
        run.exitCode = Dromund::DriverInstaller::CDriverPackageInstaller(places, said, said).Run();
        // The position stands at the end of what was written, so reading has to start over from
        // the beginning. C also requires a repositioning or a flush between writing to a stream
        // and reading from it.
        std::rewind(said);
        char buffer[512];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, said)) > 0)
            run.output.append(buffer, read);
        // Closing a tmpfile also deletes it, so nothing has to be cleaned up.
        std::fclose(said);
        return run;
    }

    // Runs it with the environment naming other places, which root ignores,
    // and with the umask given.
    InstallerRun Run(const char* umask = "022") const
    {
        // The umask is set in the shell that popen starts, so the installer inherits it and the
        // test process keeps its own. An installer that followed KORVEL_DRIVER_STORE would leave
        // the store below the root without the files the tests look for. The single quotes keep
        // each path one argument.
        const std::string command = std::string("umask ") + umask + "; KORVEL_DRIVER_STORE=/nonexistent '" +
                                    KORVEL_DRIVER_INSTALLER + "' --root '" + root.Path().string() + "' 2>&1";
        InstallerRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
            return run;
        char buffer[512];
        size_t read = 0;
        // The output is read to its end before pclose. Closing the pipe earlier would lose the
        // rest of the text and could end the installer with SIGPIPE in the middle of its work.
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.output.append(buffer, read);
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    // Counts the direct entries, hidden ones included, so a leftover temporary file shows up
    // whatever its name is. A directory that does not exist makes the iterator throw, which fails
    // the test instead of counting as 0.
    size_t EntriesIn(const char* directory) const
    {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(root.Path() / directory), fs::directory_iterator()));
    }

    // Follows links, so a link whose target is missing counts as absent.
    bool Has(const fs::path& relative) const { return fs::exists(root.Path() / relative); }

    // Asks the same check that other programs use about the store the installer filled, with no
    // devices and with the log thrown away. The last argument tells the tools that the process is
    // not elevated: a version check gives its answer all the same.
    int VersionCheck(const std::wstring& packagedDate) const
    {
        Platform::Setup::CDriverStore store(root.Path() / kStore);
        Platform::Setup::CSimulatedDeviceTree devices;
        Dromund::DriverTools::CDriverLog log([](const std::string&) {});
        Dromund::DriverTools::CDriverTools tools(store, devices, log, [] { return false; });
        return tools.VersionCheck(Dromund::DriverTools::WinUSBGeneration(), packagedDate);
    }

    // Gives the rules file of the build byte for byte, for comparison with what the installer
    // wrote. A file that cannot be opened gives an empty string.
    std::string Rules() const
    {
        std::ifstream packaged(KORVEL_PACKAGED_RULES, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(packaged), std::istreambuf_iterator<char>()};
    }

    TestSupport::TempDirectory root;
};

class DriverInstaller : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so a test on this fixture can count
    // on being root. Tests that must run for other users use TEST without the fixture.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the installer only works for root";
    }
};

TEST_F(DriverInstaller, AddsThePackageAndInstallsTheRules)
{
    const InstallerRoot world;
    const TestSupport::TempDirectory& root = world.root;
    const InstallerRun run = world.Run();
    ASSERT_EQ(0, run.exitCode) << run.output;

    std::ifstream packaged(KORVEL_PACKAGED_INF, std::ios::binary);
    const std::string inf{std::istreambuf_iterator<char>(packaged), std::istreambuf_iterator<char>()};
    // Stops here if the package itself has changed: the version checks below are built on this
    // date, and comparing the two copies would not explain why they fail.
    ASSERT_NE(std::string::npos, inf.find("DriverVer   = 04/09/2024,4.4.0.0"));
    ASSERT_NE(std::string::npos, inf.find("USB\\VID_3A7E&PID_0038"));
    EXPECT_EQ(inf, root.Read(fs::path(kStore) / "oem0.inf"));
    EXPECT_EQ("korvelwinusb.inf\n", root.Read(fs::path(kStore) / "oem0.inf.original-name"));
    // The store's copy is the WinUSB generation the program checks for.
    EXPECT_EQ(Dromund::DriverTools::kInstalledCurrent, world.VersionCheck(L"04/09/2024"));
    // The dates put the month first, so this asks for a package one day newer than the one in the
    // store, 10 April against 9 April. A single day is enough to make the stored one count as
    // older.
    EXPECT_EQ(Dromund::DriverTools::kInstalledOlder, world.VersionCheck(L"04/10/2024"));

    const std::string rulesFile = root.Read(fs::path(kLocalRules) / kRules);
    EXPECT_EQ(world.Rules(), rulesFile);
    EXPECT_NE(std::string::npos, rulesFile.find(kRulesLine)) << rulesFile;

    EXPECT_FALSE(world.Has("udevadm-calls")) << "a udevadm below the root given is never run";
    for (const char* said : {"Added oem0.inf", "Installed the udev rules", "this system has no udevadm",
                             "The Korvel USB Driver is installed."})
        EXPECT_NE(std::string::npos, run.output.find(said)) << said << "\n" << run.output;
}

TEST_F(DriverInstaller, HasUdevReloadItsRulesAndApplyThemToTheInstrument)
{
    const InstallerRoot world;
    const InstallerRun run = world.RunWithUdevadm();
    ASSERT_EQ(0, run.exitCode) << run.output;
    // The file is compared whole, so there must be exactly these two calls in this order. The
    // trigger replays the add event for the one vendor and product ID; if it came before the
    // reload, udev could still answer it with the old rules.
    EXPECT_EQ(
        "control --reload-rules\n"
        "trigger --action=add --subsystem-match=usb --attr-match=idVendor=3a7e --attr-match=idProduct=0038\n",
        world.root.Read("udevadm-calls"));
    EXPECT_NE(std::string::npos, run.output.find("Reloading the udev rules")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(kNotRunning)) << run.output;
}

TEST_F(DriverInstaller, GivesTheStoreAndTheRulesTheirModesWhateverTheUmask)
{
    const InstallerRoot world;
    // With umask 077 a directory asked for with 0777 comes out as 0700 and a file asked for with
    // 0666 as 0600. The modes expected below are therefore reached only if the installer sets them
    // itself, and without them other users could not read the store.
    const InstallerRun run = world.Run("077");
    ASSERT_EQ(0, run.exitCode) << run.output;
    // The parent directories count as well: one closed parent is enough to keep other users from
    // the files below it.
    for (const char* directory : {"var/lib/korvel", kStore, "etc/udev", kLocalRules})
        EXPECT_EQ(0755u, ModeOf(world.root.Path() / directory)) << directory;
    for (const char* file : {"oem0.inf", "oem0.inf.original-name"})
        EXPECT_EQ(0644u, ModeOf(world.root.Path() / kStore / file)) << file;
    EXPECT_EQ(0644u, ModeOf(world.root.Path() / kLocalRules / kRules));
}

TEST_F(DriverInstaller, ASecondRunFindsThePackageInPlaceAndChangesNothing)
{
    const InstallerRoot world;
    ASSERT_EQ(0, world.Run().exitCode);
    const std::string rulesBefore = world.root.Read(fs::path(kLocalRules) / kRules);
    const InstallerRun again = world.Run();
    ASSERT_EQ(0, again.exitCode) << again.output;
    // The package keeps the name oem0.inf in the second run. A fresh copy under a new name would
    // also raise the count of entries below from 2 to 4, as each INF comes with its file for the
    // original name.
    EXPECT_NE(std::string::npos, again.output.find("Added oem0.inf")) << again.output;
    EXPECT_EQ(2u, world.EntriesIn(kStore)) << "oem0.inf and its original name, nothing more";
    EXPECT_EQ(1u, world.EntriesIn(kLocalRules)) << "no temporary file left behind";
    EXPECT_EQ(rulesBefore, world.root.Read(fs::path(kLocalRules) / kRules));
}

TEST_F(DriverInstaller, ReplacesALinkInPlaceOfTheRulesFileWithoutFollowingIt)
{
    const InstallerRoot world;
    const fs::path elsewhere = world.root.Write("elsewhere", "not rules");
    fs::create_directories(world.root.Path() / kLocalRules);
    // Writing through this link would overwrite elsewhere with root's rights. The run must leave
    // that file's text alone, and the name in the rules directory must no longer be a link.
    fs::create_symlink(elsewhere, world.root.Path() / kLocalRules / kRules);
    ASSERT_EQ(0, world.Run().exitCode);
    EXPECT_EQ("not rules", world.root.Read("elsewhere"));
    EXPECT_FALSE(fs::is_symlink(world.root.Path() / kLocalRules / kRules));
}

// A copy in /etc would hide the package's rules for good.
TEST_F(DriverInstaller, WritesNoCopyOfRulesThePackageInstalled)
{
    // One root serves the whole test, and each stage starts from the files the one before left.
    // The stages cannot be reordered without writing those files anew.
    const InstallerRoot world;
    world.root.Write(fs::path(kPackagedRules) / kRules, world.Rules());
    world.root.Write(fs::path(kLocalRules) / kRules, world.Rules());
    // A neighbour in the same directory, to show that the removal goes by the file's name and does
    // not clear the directory.
    world.root.Write(fs::path(kLocalRules) / "69-mine.rules", "\n");
    const InstallerRun run = world.Run();
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_FALSE(world.Has(fs::path(kLocalRules) / kRules)) << "an earlier run's copy is taken away";
    EXPECT_TRUE(world.Has(fs::path(kLocalRules) / "69-mine.rules"));
    EXPECT_TRUE(world.Has(fs::path(kStore) / "oem0.inf"));
    EXPECT_NE(std::string::npos, run.output.find("are installed by the package")) << run.output;

    // An older version of our rules in /etc, left by an earlier installer,
    // would hide the package's just the same; the administrator's own stay.
    world.root.Write(fs::path(kLocalRules) / kRules, "# The Aurin Tessaly on USB: an older version\n");
    // The package's rules from the first stage are still in place and equal to those carried here,
    // so this run again has nothing to write and only decides what becomes of the local file.
    ASSERT_EQ(0, world.Run().exitCode);
    EXPECT_FALSE(world.Has(fs::path(kLocalRules) / kRules));
    world.root.Write(fs::path(kLocalRules) / kRules, "# my own rules\n");
    // The local file differs from the carried rules just as the older version did, but this one is
    // not recognised as the installer's. It stays, and the output warns that it hides the
    // package's rules.
    const InstallerRun kept = world.Run();
    ASSERT_EQ(0, kept.exitCode);
    EXPECT_EQ("# my own rules\n", world.root.Read(fs::path(kLocalRules) / kRules));
    EXPECT_NE(std::string::npos, kept.output.find("are not ours and hide the package's")) << kept.output;

    // Rules the package has in another version are not the ones carried here.
    world.root.Write(fs::path(kPackagedRules) / kRules, "# older rules\n");
    // With different text in the package's directory the installer writes its own rules again. The
    // local file still holds "# my own rules" from the stage before, and this run replaces it.
    ASSERT_EQ(0, world.Run().exitCode);
    EXPECT_EQ(world.Rules(), world.root.Read(fs::path(kLocalRules) / kRules));
}

TEST_F(DriverInstaller, WithoutUdevRunningTheFilesStayAndItSucceeds)
{
    struct Case {
        const char* name;
        bool hasUdevadm;
        const char* said;
    };
    const Case cases[] = {
        {"udevadm cannot reach udev", true, "udevadm control failed with exit status 1"},
        {"no udevadm", false, "this system has no udevadm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstallerRoot world;
        world.root.Write("udevadm-status", "1");
        const InstallerRun run = c.hasUdevadm ? world.RunWithUdevadm() : world.Run();
        EXPECT_EQ(0, run.exitCode) << run.output;
        // Both cases must give the same advice and the same closing line; only the reason in
        // between differs. A udev that cannot be reached is thus a notice and not a failure.
        for (const char* said : {kNotRunning, c.said, kNextStart, "The Korvel USB Driver is installed."})
            EXPECT_NE(std::string::npos, run.output.find(said)) << said << "\n" << run.output;
        EXPECT_TRUE(world.Has(fs::path(kLocalRules) / kRules));
        EXPECT_TRUE(world.Has(fs::path(kStore) / "oem0.inf"));
    }
}

TEST_F(DriverInstaller, FailsWithExitCode1SayingWhy)
{
    struct Case {
        const char* name;
        const char* fileInTheWay;  // a file where the installer needs a directory
        const char* said;
    };
    const Case cases[] = {
        {"store cannot be made", kStore, "the driver package could not be added to the driver store"},
        {"rules directory cannot be made", kLocalRules, "cannot make"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstallerRoot world;
        // The tests run as root, whom permission bits would not stop from making a directory. A
        // plain file with the directory's name stops root too.
        world.root.Write(c.fileInTheWay, "a file");
        const InstallerRun run = world.Run();
        EXPECT_EQ(1, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.said)) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("is installed")) << run.output;
    }
}

// Success is reported on standard output and failure on standard error, so the tests can demand
// that the other one is empty.
struct QuietRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// The installer as the packages' maintainer scripts run it, with its
// standard output and error apart.
QuietRun RunQuietly(const InstallerRoot& world, const std::string& arguments)
{
    // A directory apart from the world's root, so the captured streams do not show up among the
    // files the installer works on.
    const TestSupport::TempDirectory streams;
    // The arguments, which begin with the subcommand, go before the options: the installer refuses
    // a subcommand after --quiet or --root.
    const std::string command = std::string("'") + KORVEL_DRIVER_INSTALLER + "' " + arguments + " --quiet --root '" +
                                world.root.Path().string() + "' >'" + (streams.Path() / "out").string() + "' 2>'" +
                                (streams.Path() / "err").string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, streams.Read("out"), streams.Read("err")};
}

// What a run of the installer wrote into its log.
std::string LogOf(const InstallerRoot& world)
{
    return world.root.Read("var/log/korvel/driver-installer.log");
}

// A maintainer script's output is one line; the steps are in the log.
TEST_F(DriverInstaller, QuietlyItSaysOneLineAndLogsEveryStep)
{
    const InstallerRoot world;
    // Both success lines end with this text. The log's path is given with the root in front, as
    // the file is found from outside.
    const std::string log = " (log: " + (world.root.Path() / "var/log/korvel/driver-installer.log").string() + ")\n";
    const QuietRun installed = RunQuietly(world, "install");
    EXPECT_EQ(0, installed.exitCode);
    // Comparing the whole output, newline included, also proves that no step printed a second
    // line.
    EXPECT_EQ(
        "korvel-driver-installer: the Korvel USB Driver is installed; udev is not running, so the rules take "
        "effect when it next starts" +
            log,
        installed.output);
    EXPECT_EQ("", installed.errors);
    EXPECT_TRUE(world.Has(fs::path(kStore) / "oem0.inf"));
    EXPECT_EQ(0640u, ModeOf(world.root.Path() / "var/log/korvel/driver-installer.log"));
    EXPECT_EQ(0755u, ModeOf(world.root.Path() / "var/log/korvel"));

    const QuietRun removed = RunQuietly(world, "remove");
    EXPECT_EQ(0, removed.exitCode);
    EXPECT_EQ("korvel-driver-installer: the Korvel USB Driver is removed" + log, removed.output);
    EXPECT_EQ("", removed.errors);
    // The store directory itself outlives the removal: EntriesIn would throw if it were gone.
    EXPECT_EQ(0u, world.EntriesIn(kStore));
    EXPECT_FALSE(world.Has(fs::path(kLocalRules) / kRules)) << "the rules the installer wrote go too";

    // Read after both runs, so finding the steps of install and of remove shows that the second
    // run added to the log instead of starting it afresh.
    const std::string steps = LogOf(world);
    for (const char* step : {"korvel-driver-installer install\n", "Added oem0.inf\n", "this system has no udevadm",
                             "The Korvel USB Driver is installed.\n", "korvel-driver-installer remove\n",
                             "Removing 'oem0.inf' from PnP repository...\n", "The Korvel USB Driver is removed.\n"})
        EXPECT_NE(std::string::npos, steps.find(step)) << step << "\n" << steps;
    // Each digit is matched only by its shape, since the time differs from run to run; the zone is
    // a signed offset such as +0200. The line must stand at the beginning of the log.
    EXPECT_TRUE(std::regex_search(steps, std::regex("^== \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4} "
                                                    "korvel-driver-installer install\n")))
        << steps;
}

TEST_F(DriverInstaller, QuietlyAFailureIsOneLineNamingWhatFailed)
{
    const InstallerRoot world;
    world.root.Write(kStore, "a file");
    const QuietRun run = RunQuietly(world, "install");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ("", run.output);
    EXPECT_EQ("korvel-driver-installer: the driver package could not be added to the driver store " +
                  (world.root.Path() / kStore).string() +
                  " (result 6) (log: " + (world.root.Path() / "var/log/korvel/driver-installer.log").string() + ")\n",
              run.errors);
    // The system's reason goes to the log only; the single line on standard error names the step
    // and the path.
    EXPECT_NE(std::string::npos, LogOf(world).find(": Not a directory\n")) << LogOf(world);
    EXPECT_FALSE(world.Has(fs::path(kLocalRules) / kRules)) << "nothing after the failed step";

    const InstallerRoot unlogged;
    // With a plain file at var/log the log's directory cannot be made. A missing log does not stop
    // the installation: the exit code stays 0, and the closing line gives the reason where the
    // log's path would stand.
    unlogged.root.Write("var/log", "a file");
    const QuietRun withoutLog = RunQuietly(unlogged, "install");
    EXPECT_EQ(0, withoutLog.exitCode);
    EXPECT_NE(std::string::npos, withoutLog.output.find("(no log: cannot write ")) << withoutLog.output;
    EXPECT_NE(std::string::npos, withoutLog.output.find("driver-installer.log: Not a directory)\n"))
        << withoutLog.output;
}

// An unattended upgrade while an update runs must not take the instrument
// from the program that updates it.
TEST_F(DriverInstaller, AnInstrumentAProgramHoldsKeepsItsInterfacesBound)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "free");
        const InstallerRoot world;
        const TestSupport::TempDirectory& root = world.root;
        // Lays out the device as sysfs shows it, one small file per attribute with a newline after
        // the value. Bus 1 and device 5 belong to the device node dev/bus/usb/001/005, both
        // numbers padded to three digits.
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"idVendor", "3a7e"}, {"idProduct", "0038"}, {"serial", "TS1"}, {"busnum", "1"}, {"devnum", "5"}})
            root.Write("sys/bus/usb/devices/1-1/" + name, value + "\n");
        // In sysfs, writing an interface's name into these files binds or unbinds it. Here they
        // are plain files that keep what was written, so an empty unbind means that the interface
        // was never touched.
        root.Write("sys/bus/usb/drivers/snd-usb-audio/bind", "");
        root.Write("sys/bus/usb/drivers/snd-usb-audio/unbind", "");
        fs::create_directories(root.Path() / "sys/bus/usb/devices/1-1:1.0");
        // The driver link in the interface's directory is how sysfs tells which driver holds it at
        // the moment.
        fs::create_directory_symlink(root.Path() / "sys/bus/usb/drivers/snd-usb-audio",
                                     root.Path() / "sys/bus/usb/devices/1-1:1.0/driver");
        if (held) {
            // The kernel cuts a process name in comm to 15 characters, and this one is exactly
            // that long. The same cut name is expected in the log below.
            root.Write("proc/4321/comm", "tessaly-os-upda\n");
            fs::create_directories(root.Path() / "proc/4321/fd");
            // An open file appears in proc as a link named after its descriptor. The device node
            // is not created here, so the link can only be recognised by the path it holds.
            fs::create_symlink(root.Path() / "dev/bus/usb/001/005", root.Path() / "proc/4321/fd/7");
        }
        const QuietRun run = RunQuietly(world, "install");
        EXPECT_EQ(0, run.exitCode) << run.errors;
        // Comparing with held checks both rounds at once: the remark must be there when the
        // instrument is in use and must be missing when it is free.
        EXPECT_EQ(held, run.output.find("; a Tessaly in use was left as it is and takes the driver when it next "
                                        "connects") != std::string::npos)
            << run.output;
        EXPECT_EQ(held, root.Read("sys/bus/usb/drivers/snd-usb-audio/unbind").empty())
            << "a free instrument's interface is unbound and bound again";
        EXPECT_EQ(held, LogOf(world).find("USB\\VID_3A7E&PID_0038\\TS1: In use by process 4321 (tessaly-os-upda); "
                                          "it takes the driver when it next connects\n") != std::string::npos)
            << LogOf(world);
        EXPECT_TRUE(world.Has(fs::path(kStore) / "oem0.inf"));
    }
}

// How someone gets a program started with root's rights on their behalf.
struct BorrowedRights {
    const char* name;
    const char* launcher;  // put before the program on the command line
    bool needsRoot;        // only root can start a program this way
};

// pkexec sets PKEXEC_UID and sudo sets SUDO_UID, so env can imitate both without any rights.
// setpriv changes only the real user and leaves the effective one as root, which is how a setuid
// program sees its caller.
const BorrowedRights kBorrowedRights[] = {
    {"through pkexec", "env PKEXEC_UID=1000", false},
    {"through sudo", "env SUDO_UID=1000 SUDO_USER=somebody", false},
    {"with a real user of its own", "setpriv --ruid=65534", true},
};

// Files a user made in a temporary directory: a udevadm of theirs that
// leaves a mark when it runs.
struct UsersRoot {
    UsersRoot()
    {
        const fs::path script = root.Write("usr/bin/udevadm", "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran\"\n");
        fs::permissions(script, fs::perms::all);
        if (::geteuid() != 0)
            return;
        // Giving the directories to user 65534 as well makes the whole path to the script that
        // user's, as if they had built it. Only root can give files away; for anyone else the
        // files already belong to the user running the test.
        for (const fs::path& owned : {root.Path(), root.Path() / "usr", root.Path() / "usr/bin", script})
            EXPECT_EQ(0, ::chown(owned.c_str(), 65534, 65534)) << owned;
    }
    // Looks for the mark of the script and also for var and etc, which an installation would have
    // made for the store, the log and the rules.
    bool NothingRan() const
    {
        return !fs::exists(root.Path() / "usr/bin/ran") && !fs::exists(root.Path() / "var") &&
               !fs::exists(root.Path() / "etc");
    }
    TestSupport::TempDirectory root;
};

InstallerRun RunCommand(const std::string& command)
{
    InstallerRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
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

// Whoever asked for the rights could otherwise choose what root reads,
// writes and runs.
TEST(DriverInstallerCommand, OnSomeoneElsesBehalfARootIsRefusedAndNothingRuns)
{
    for (const BorrowedRights& rights : kBorrowedRights) {
        for (const char* arguments : {"--root", "install --root"}) {
            SCOPED_TRACE(std::string(rights.name) + ": " + arguments);
            if (rights.needsRoot && ::geteuid() != 0)
                continue;
            // A new root for each round, so a trace left by one launcher cannot be taken for the
            // work of the next.
            const UsersRoot users;
            const InstallerRun run = RunCommand(std::string(rights.launcher) + " '" + KORVEL_DRIVER_INSTALLER + "' " +
                                                arguments + " '" + users.root.Path().string() + "'");
            // Exit code 2 stands for a refused command line, apart from the 1 of an installation
            // that was tried and failed.
            EXPECT_EQ(2, run.exitCode) << run.output;
            EXPECT_NE(std::string::npos, run.output.find("--root is refused")) << run.output;
            EXPECT_NE(std::string::npos, run.output.find("Nothing was installed.")) << run.output;
            EXPECT_TRUE(users.NothingRan()) << run.output;
        }
    }
}

TEST(DriverInstallerCommand, RefusesWhatItDoesNotKnow)
{
    // In turn: an option without its value, an empty value, an unknown option, a subcommand after
    // an option, a subcommand given twice, two different ones, a repeated option, and --quiet
    // before the subcommand.
    for (const char* arguments : {"--root", "--root ''", "--bogus", "--root /tmp install", "install install",
                                  "install remove", "--quiet --quiet", "--quiet remove"}) {
        SCOPED_TRACE(arguments);
        const std::string command = std::string("'") + KORVEL_DRIVER_INSTALLER + "' " + arguments + " 2>/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(2, WEXITSTATUS(status));
    }
}

TEST(DriverTemplate, RefusesAPlaceholderItDoesNotKnow)
{
    TestSupport::TempDirectory directory;
    // Copied through unchanged, such a placeholder would give a rule that matches no device, and
    // nobody would notice until the instrument stayed closed to its users. The template program
    // has to exit with 1 instead.
    const fs::path bad = directory.Write("bad.in", "ATTR{idVendor}==\"@KORVEL_VENDOR_IDD@\"\n");
    const Platform::ChildExit child =
        Platform::RunAndWait({KORVEL_DRIVER_TEMPLATE, bad.string(), (directory.Path() / "out").string()});
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(1, child.status);
}

}  // namespace
