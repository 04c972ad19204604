/*
 * Follows the driver check from looking at the store, through running the installer, to the text a
 * user reads about it. Each test that looks at files gives the code a root directory of its own.
 * RunInstaller's launcher notes each start in calls and reports answer as the way the run ended,
 * so a test can choose the ending. The wording tests pass a result or a set of access flags
 * straight to UserTexts and search the text for the pieces that matter.
 */
#include "UsbAccessGroup.h"
#include "platform/resources/Resource.h"
#include "session/DriverCheck.h"
#include "session/UserAccess.h"
#include "session/UserTexts.h"
#include "tests/support/DriverStoreFixture.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using TestSupport::InstalledDriver;
using Outcome = DriverCheck::InstallerResult::Outcome;

// lstat does not follow a symbolic link, so a link in place of the file would show its own mode.
// The mask 07777 keeps the set-user-ID, set-group-ID and sticky bits too: mode 02700 would not
// pass for 0700. When lstat fails, the zeroed status gives 0.
mode_t ModeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &status)) << path;
    return status.st_mode & 07777;
}

// A file that cannot be opened reads as an empty string, with no failure of its own; the
// comparison with the expected bytes has to catch it.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(InstalledDriverIsOlder, OnlyWhenTheStoreHoldsAnOlderDriverOrNone)
{
    struct Case {
        const char* name;
        InstalledDriver installed;
        bool older;
    };
    // A store that cannot be read counts as not older, unlike an empty one: true is expected only
    // for a driver known to be absent or outdated.
    const Case cases[] = {
        {"none", InstalledDriver::None, true},
        {"current", InstalledDriver::Current, false},
        {"older", InstalledDriver::Older, true},
        {"unreadable store", InstalledDriver::Broken, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::DriverStoreFixture store(c.installed, KORVEL_PACKAGED_INF);
        EXPECT_EQ(c.older, DriverCheck::InstalledDriverIsOlder(store.RootPath()));
    }
}

// The carried installer lands in $TMPDIR, so the test can see what is left
// there; the installed one is looked for below a root of the test's own.
class RunInstaller : public ::testing::Test {
protected:
    TestSupport::TempDirectory root;
    TestSupport::TempDirectory temp;
    // temp is declared before this member because its path is used here, and members are built in
    // order of declaration. They are destroyed in reverse, so the environment entry goes before
    // the directory it names.
    TestSupport::ScopedEnvironment tmpdir{"TMPDIR", temp.Path().string()};
    TestSupport::RecordingLauncher launcher;
};

TEST_F(RunInstaller, StartsTheCarriedOneFromAPrivateDirectoryUnderItsNameAndRemovesItAfterwards)
{
    const auto installer = Platform::FindResource("BIN", 105);
    ASSERT_TRUE(installer);
    const std::string bytes(reinterpret_cast<const char*>(installer->data), installer->size);
    // The modes and the content have to be looked at during the launch: by the time RunInstaller
    // returns, the copy is gone.
    launcher.onLaunch = [&](const fs::path& program) {
        EXPECT_EQ(0700u, ModeOf(program.parent_path()));
        EXPECT_EQ(0700u, ModeOf(program));
        EXPECT_EQ(bytes, ReadFile(program));
    };

    EXPECT_EQ(Outcome::Installed, DriverCheck::RunInstaller(launcher, "4.04", root.Path()).outcome);

    ASSERT_EQ(1u, launcher.calls.size());
    const fs::path program = launcher.calls[0].program;
    EXPECT_EQ("Korvel USB Driver v4.04 Setup.exe", program.filename());
    EXPECT_EQ(temp.Path(), program.parent_path().parent_path());
    EXPECT_EQ(program.parent_path(), launcher.calls[0].workingDirectory);
    EXPECT_EQ((std::vector<std::string>{"install", "--root", root.Path().string()}), launcher.calls[0].arguments);
    EXPECT_TRUE(fs::is_empty(temp.Path())) << "the private directory is gone";
}

TEST_F(RunInstaller, PrefersTheInstalledOneOwnedByRoot)
{
    // A new file belongs to the user who creates it, so the case can only be set up with effective
    // user ID 0.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file owned by root";
    const fs::path installed = root.Write("usr/sbin/korvel-driver-installer", "#!/bin/sh\nexit 0\n");
    // This replaces the mode with 0750: the group may read and run the installer but not write it.
    // Adding group write below makes it 0770, and that bit alone turns the file from accepted to
    // refused.
    fs::permissions(installed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(Outcome::Installed, DriverCheck::RunInstaller(launcher, "4.04", root.Path()).outcome);
    ASSERT_EQ(1u, launcher.calls.size());
    EXPECT_EQ(installed, launcher.calls[0].program);
    EXPECT_TRUE(fs::is_empty(temp.Path())) << "no copy written";
    EXPECT_EQ("sudo " + installed.string() + " --root " + root.Path().string(),
              DriverCheck::InstallRuleCommand(root.Path()));

    fs::permissions(installed, fs::perms::group_write, fs::perm_options::add);
    EXPECT_TRUE(DriverCheck::FindInstalledInstaller(root.Path()).empty()) << "others could change what root runs";
    EXPECT_EQ("", DriverCheck::InstallRuleCommand(root.Path())) << "no command to name that does not exist";
}

TEST_F(RunInstaller, TellsHowTheRunEndedWithTheInstallersOwnWords)
{
    using Run = Platform::ElevatedRun;
    struct Case {
        const char* name;
        Run answer;
        Outcome outcome;
        const char* text;
    };
    // For a run that ended, the exit status decides: 0 is Installed, 1 and 3 are Failed. The
    // installer's output becomes the text without its final newline; with no output, as for status
    // 3, the text names the status instead.
    const Case cases[] = {
        {"installed", {Run::Outcome::Ended, 0, ""}, Outcome::Installed, ""},
        {"failed",
         {Run::Outcome::Ended, 1, "korvel-driver-installer: cannot write /etc/x: Read-only file system\n"},
         Outcome::Failed,
         "korvel-driver-installer: cannot write /etc/x: Read-only file system"},
        {"failed silently", {Run::Outcome::Ended, 3, ""}, Outcome::Failed, "it ended with exit status 3"},
        {"no pkexec", {Run::Outcome::NoElevation, 0, ""}, Outcome::NoElevation, ""},
        {"no agent",
         {Run::Outcome::NotAuthorized, 127,
          "Error executing command as another user: No authentication agent found.\n"},
         Outcome::NotAuthorized,
         "Error executing command as another user: No authentication agent found."},
        {"prompt closed", {Run::Outcome::Dismissed, 126, ""}, Outcome::Dismissed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.answer = c.answer;
        const DriverCheck::InstallerResult result = DriverCheck::RunInstaller(launcher, "4.04", root.Path());
        EXPECT_EQ(c.outcome, result.outcome);
        EXPECT_EQ(c.text, result.text);
        EXPECT_TRUE(fs::is_empty(temp.Path()));
    }
}

TEST_F(RunInstaller, NothingIsStartedWhenTheFileCannotBeWritten)
{
    // This takes the place of the fixture's TMPDIR until the test ends, and names a directory that
    // is never made, so the copy has nowhere to go.
    TestSupport::ScopedEnvironment missing{"TMPDIR", (temp.Path() / "no-such-directory").string()};
    const DriverCheck::InstallerResult result = DriverCheck::RunInstaller(launcher, "4.04", root.Path());
    EXPECT_EQ(Outcome::NotWritten, result.outcome);
    EXPECT_NE(std::string::npos, result.text.find("No such file or directory")) << result.text;
    EXPECT_TRUE(launcher.calls.empty());
}

TEST(InstallerResultText, SaysWhatHappenedAndTheCommandWhenTheWindowCannotDoIt)
{
    const std::string command = "sudo /usr/sbin/korvel-driver-installer";
    struct Case {
        DriverCheck::InstallerResult result;
        std::vector<std::string> said;
    };
    // Where elevation was not to be had, the command must be in the text, because the user then
    // has to run it by hand.
    const Case cases[] = {
        {{Outcome::Installed, ""},
         {"The USB access rule for the Tessaly is installed: access to the instrument is granted."}},
        {{Outcome::Failed, "korvel-driver-installer: cannot make /etc/udev/rules.d: Read-only file system"},
         {"could not be installed", "korvel-driver-installer: cannot make /etc/udev/rules.d: Read-only file system"}},
        {{Outcome::NoElevation, ""}, {"no pkexec", "run this command in a terminal:\n\n" + command}},
        {{Outcome::NotAuthorized, "No authentication agent found."},
         {"could not be obtained: No authentication agent found.", command}},
    };
    for (const Case& c : cases) {
        const std::string text = UserTexts::InstallerResultText(c.result, command).utf8_string();
        for (const std::string& said : c.said)
            EXPECT_NE(std::string::npos, text.find(said)) << said << "\n" << text;
    }
    EXPECT_TRUE(UserTexts::InstallerResultText({Outcome::Dismissed, ""}, command).empty())
        << "closing the prompt needs no report";
}

}  // namespace

// A refusal is answered with what this user lacks: the rule, the seat or the
// rule's group, or a new login; with everything in place the instrument has
// not taken the rule yet.
TEST(PermissionAdvice, TellsTheMissingRuleApartFromAUserTheRuleDoesNotServe)
{
    // The group may be empty, and then there is none to join: the expectations below that depend
    // on one switch on group.empty().
    const std::string group = UsbAccess::kGroup;
    const std::string command = "sudo /usr/sbin/korvel-driver-installer";
    struct Case {
        const char* name;
        UserAccess access;
        std::vector<std::string> said;
        bool namesTheInstaller;
    };
    const std::string usermod = "(sudo usermod -aG " + group + " $USER) and log in again.";
    // The flags stand for the rule being installed, the user being at the seat, the present login
    // having the group, and the user being listed in it. Thus {true, false, false, true} is
    // someone added after logging in, for whom a new login is enough if there is a group.
    const std::vector<Case> cases = {
        {"no rule", {false, false, false, false}, {"it needs the USB access rule", "To install it, run:"}, true},
        {"no rule, at the seat", {false, true, false, false}, {"it needs the USB access rule"}, true},
        {"rule, at the seat", {true, true, false, false}, {"has not taken it yet", "plug it in again"}, false},
        {"rule, in the group", {true, false, true, true}, {"has not taken it yet"}, false},
        {"rule, joined since logging in",
         {true, false, false, true},
         {group.empty() ? "Log in at the computer itself" : "Log out and log in again."},
         false},
        {"rule, neither",
         {true, false, false, false},
         {"The USB access rule is installed", "Log in at the computer itself",
          group.empty() ? "see the README for a group of your own" : usermod},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string advice = UserTexts::PermissionAdvice(c.access, command).utf8_string();
        for (const std::string& said : c.said)
            EXPECT_NE(std::string::npos, advice.find(said)) << said << "\n" << advice;
        // This works both ways: the installer must be named when the rule is missing and must not
        // be when it is there.
        EXPECT_EQ(c.namesTheInstaller, advice.find("korvel-driver-installer") != std::string::npos) << advice;
    }
}

TEST(LookAtUserAccess, ReadsTheStoreAndWhetherLogindCountsTheUserAtASeat)
{
    struct Case {
        const char* name;
        InstalledDriver installed;
        const char* userState;  // null: no file
        bool ruleInstalled;
        bool atSeat;
    };
    // An older rule counts as not installed. A seat needs a name after ACTIVE_SEATS=: with the
    // file absent or the value empty, atSeat is false.
    const Case cases[] = {
        {"nothing", InstalledDriver::None, nullptr, false, false},
        {"rule, no session", InstalledDriver::Current, nullptr, true, false},
        {"older rule, active at seat0", InstalledDriver::Older, "NAME=seat\nACTIVE_SEATS=seat0\n", false, true},
        {"rule, a session without a seat", InstalledDriver::Current, "ONLINE_SESSIONS=3\nACTIVE_SEATS=\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::DriverStoreFixture store(c.installed, KORVEL_PACKAGED_INF);
        if (c.userState != nullptr) {
            const fs::path users = store.RootPath() / "run/systemd/users";
            fs::create_directories(users);
            // The stream is a temporary that closes at the end of this statement, so the content
            // is written out before LookAtUserAccess reads it.
            std::ofstream(users / std::to_string(::getuid())) << c.userState;
        }
        const UserAccess access = LookAtUserAccess(store.RootPath());
        EXPECT_EQ(c.ruleInstalled, access.ruleInstalled);
        EXPECT_EQ(c.atSeat, access.atSeat);
    }
}
