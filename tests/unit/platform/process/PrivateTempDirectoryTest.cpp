/*
 * Exercises Platform::CPrivateTempDirectory on the real file system: where the directory is made,
 * its permissions, what WriteNewFile refuses and what is left after destruction. The fixture
 * points TMPDIR at its own base directory, so tests can plant files and links beside or inside the
 * private directory and look for strays. Failures come back as errno values from Error() and
 * WriteNewFile.
 */
#include "platform/process/PrivateTempDirectory.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

namespace fs = std::filesystem;

const std::string kPayload = "#!/bin/sh\nexit 0\n";

const uint8_t* Bytes(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Uses lstat so that a link would be reported as itself and not as its target, and masks off the
// file type so the result compares directly with 0700.
mode_t ModeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &status)) << path;
    return status.st_mode & 07777;
}

// The file lands inside $TMPDIR, so a test can watch what happens around it.
class PrivateTempDirectoryTest : public ::testing::Test {
protected:
    TestSupport::TempDirectory base;
    // Has to stay declared after base, whose path it reads; members are initialized in declaration
    // order.
    TestSupport::ScopedEnvironment tmpdir{"TMPDIR", base.Path().string()};
};

TEST_F(PrivateTempDirectoryTest, IsOnlyTheOwnersAndGoesWithEverythingInIt)
{
    fs::path made;
    {
        const mode_t previous = ::umask(0);  // a careless umask must not open it up
        Platform::CPrivateTempDirectory directory("installer-");
        ::umask(previous);
        ASSERT_EQ(0, directory.Error());
        made = directory.Path();
        EXPECT_EQ(base.Path(), made.parent_path());
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(0u, made.filename().string().rfind("installer-", 0)) << made;
        EXPECT_EQ(0700u, ModeOf(made));

        ASSERT_EQ(0,
                  directory.WriteNewFile("Korvel USB Driver v4.04 Setup.exe", Bytes(kPayload), kPayload.size(), 0700));
        EXPECT_EQ(0700u, ModeOf(made / "Korvel USB Driver v4.04 Setup.exe"));
        EXPECT_EQ(kPayload, base.Read(made.filename() / "Korvel USB Driver v4.04 Setup.exe"));
    }
    EXPECT_FALSE(fs::exists(made));
}

TEST_F(PrivateTempDirectoryTest, NeverWritesThroughALinkOrOverAnExistingFile)
{
    const fs::path outside = base.Write("outside/target", "untouched");
    Platform::CPrivateTempDirectory directory("installer-");
    ASSERT_EQ(0, directory.Error());
    fs::create_symlink(outside, directory.Path() / "to-existing");
    fs::create_symlink(base.Path() / "outside" / "not-there", directory.Path() / "dangling");
    // Written through base, not through WriteNewFile, to plant a file that the class did not
    // create.
    base.Write(directory.Path().filename() / "existing", "old");

    // The dangling link matters separately: a plain create would follow it and make the file
    // outside, whereas an exclusive create fails with EEXIST on a link whether or not its target
    // exists.
    for (const char* name : {"to-existing", "dangling", "existing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(EEXIST, directory.WriteNewFile(name, Bytes(kPayload), kPayload.size(), 0700));
    }
    EXPECT_EQ("untouched", base.Read("outside/target"));
    EXPECT_FALSE(fs::exists(base.Path() / "outside" / "not-there"));
    EXPECT_EQ("old", base.Read(directory.Path().filename() / "existing"));
}

TEST_F(PrivateTempDirectoryTest, TakesOnlyAPlainFileName)
{
    Platform::CPrivateTempDirectory directory("installer-");
    ASSERT_EQ(0, directory.Error());
    for (const char* name : {"", ".", "..", "../escape", "sub/file"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(EINVAL, directory.WriteNewFile(name, Bytes(kPayload), kPayload.size(), 0700));
    }
    // The private directory sits directly in base, so "../escape" would have landed here.
    EXPECT_FALSE(fs::exists(base.Path() / "escape"));
}

// A caller that set TMPDIR could swap a directory it owns under root.
TEST_F(PrivateTempDirectoryTest, OnSomeoneElsesBehalfItIsMadeInTmpWhateverTmpdirSays)
{
    // The fixture's TMPDIR is still set at this point; the empty base checked at the end shows
    // that it was passed over.
    const TestSupport::ScopedEnvironment behalf{"PKEXEC_UID", "1000"};
    Platform::CPrivateTempDirectory directory("installer-");
    ASSERT_EQ(0, directory.Error());
    EXPECT_EQ("/tmp", directory.Path().parent_path());
    EXPECT_TRUE(fs::is_empty(base.Path()));
}

TEST_F(PrivateTempDirectoryTest, ReportsADirectoryThatCannotBeMade)
{
    // Overrides the fixture's TMPDIR with a path whose last part does not exist, hence ENOENT.
    TestSupport::ScopedEnvironment missing{"TMPDIR", (base.Path() / "no-such-directory").string()};
    Platform::CPrivateTempDirectory directory("installer-");
    EXPECT_EQ(ENOENT, directory.Error());
    // The constructor's error is kept and returned again, so a caller that skipped Error() still
    // learns why nothing was written.
    EXPECT_EQ(ENOENT, directory.WriteNewFile("file", Bytes(kPayload), kPayload.size(), 0700));
}

}  // namespace
