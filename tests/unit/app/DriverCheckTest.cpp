#include "app/DriverCheck.h"
#include "platform/resources/Resource.h"
#include "tests/support/DriverStoreFixture.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using TestSupport::InstalledDriver;

mode_t ModeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &status)) << path;
    return status.st_mode & 07777;
}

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
    const Case cases[] = {
        {"none", InstalledDriver::None, true},
        {"current", InstalledDriver::Current, false},
        {"older", InstalledDriver::Older, true},
        {"unreadable store", InstalledDriver::Broken, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::DriverStoreFixture store(c.installed, KORVEL_PACKAGED_INF);
        EXPECT_EQ(c.older, DriverCheck::InstalledDriverIsOlder());
    }
}

// The installer lands in $TMPDIR, so the test can see what is left there.
class RunInstaller : public ::testing::Test {
protected:
    TestSupport::TempDirectory temp;
    TestSupport::ScopedEnvironment tmpdir{"TMPDIR", temp.Path().string()};
    TestSupport::RecordingLauncher launcher;
};

TEST_F(RunInstaller, StartsItFromAPrivateDirectoryUnderItsNameAndRemovesItAfterwards)
{
    const auto installer = Platform::FindResource("BIN", 105);
    ASSERT_TRUE(installer);
    const std::string bytes(reinterpret_cast<const char*>(installer->data), installer->size);
    launcher.onLaunch = [&](const fs::path& program) {
        EXPECT_EQ(0700u, ModeOf(program.parent_path()));
        EXPECT_EQ(0700u, ModeOf(program));
        EXPECT_EQ(bytes, ReadFile(program));
    };

    EXPECT_EQ(DriverCheck::InstallerRun::Ended, DriverCheck::RunInstaller(launcher, "4.04"));

    ASSERT_EQ(1u, launcher.calls.size());
    const fs::path program = launcher.calls[0].program;
    EXPECT_EQ("Korvel USB Driver v4.04 Setup.exe", program.filename());
    EXPECT_EQ(temp.Path(), program.parent_path().parent_path());
    EXPECT_EQ(program.parent_path(), launcher.calls[0].workingDirectory);
    EXPECT_TRUE(fs::is_empty(temp.Path())) << "the private directory is gone";
}

TEST_F(RunInstaller, AStartThatFailsLeavesNothingBehind)
{
    launcher.startSucceeds = false;
    EXPECT_EQ(DriverCheck::InstallerRun::NotStarted, DriverCheck::RunInstaller(launcher, "4.04"));
    EXPECT_EQ(1u, launcher.calls.size());
    EXPECT_TRUE(fs::is_empty(temp.Path()));
}

TEST_F(RunInstaller, NothingIsStartedWhenTheFileCannotBeWritten)
{
    TestSupport::ScopedEnvironment missing{"TMPDIR", (temp.Path() / "no-such-directory").string()};
    EXPECT_EQ(DriverCheck::InstallerRun::NotWritten, DriverCheck::RunInstaller(launcher, "4.04"));
    EXPECT_TRUE(launcher.calls.empty());
}

}  // namespace
