#include "platform/process/ChildProcess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace fs = std::filesystem;

namespace {

TEST(RunAndWait, TellsHowTheChildEnded)
{
    const fs::path shell = Platform::FindSystemProgram("sh");
    ASSERT_FALSE(shell.empty());
    struct Case {
        const char* script;
        bool exited;
        int status;
    };
    const Case cases[] = {
        {"exit 0", true, 0},
        {"exit 3", true, 3},
        {"kill -TERM $$", false, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Platform::ChildExit child = Platform::RunAndWait({shell.string(), "-c", c.script});
        EXPECT_EQ(0, child.startError);
        EXPECT_EQ(c.exited, child.exited);
        EXPECT_EQ(c.status, child.status);
    }
}

TEST(RunAndWait, RunsInTheWorkingDirectoryItIsGiven)
{
    TestSupport::TempDirectory directory;
    const Platform::ChildExit child =
        Platform::RunAndWait({Platform::FindSystemProgram("sh").string(), "-c", "pwd > here"}, directory.Path());
    ASSERT_EQ(0, child.startError);
    EXPECT_EQ(directory.Path().string() + "\n", directory.Read("here"));
}

TEST(RunAndWait, ReportsAProgramThatCannotStart)
{
    TestSupport::TempDirectory directory;
    const fs::path notExecutable = directory.Write("plain", "#!/bin/sh\n");
    EXPECT_EQ(ENOENT, Platform::RunAndWait({(directory.Path() / "missing").string()}).startError);
    EXPECT_EQ(EACCES, Platform::RunAndWait({notExecutable.string()}).startError);
    EXPECT_EQ(EINVAL, Platform::RunAndWait({}).startError);
}

TEST(FindSystemProgram, LooksOnlyInTheSystemsDirectories)
{
    EXPECT_EQ(0u, Platform::FindSystemProgram("sh").string().find('/'));
    EXPECT_TRUE(Platform::FindSystemProgram("no-such-program-anywhere").empty());
}

}  // namespace
