/*
 * Starts real child processes, mostly through the system's sh, and checks how their end is
 * reported. A start error is kept apart from the child's own exit status or signal, so the tests
 * look at the start error before they trust the rest. The program lookups are tested too: one by
 * name in the system's directories, one through a given list of directories where unsuitable files
 * must be passed over.
 */
#include "platform/process/ChildProcess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>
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
    // In the last script $$ is the shell's own process ID, so the shell kills itself: it has not
    // exited, and the status holds the signal number instead of an exit code.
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
    // The script redirects to a relative name, so the file turns up in the directory only if the
    // child was really started there.
    const Platform::ChildExit child =
        Platform::RunAndWait({Platform::FindSystemProgram("sh").string(), "-c", "pwd > here"}, directory.Path());
    ASSERT_EQ(0, child.startError);
    EXPECT_EQ(directory.Path().string() + "\n", directory.Read("here"));
}

TEST(RunAndWait, ReportsAProgramThatCannotStart)
{
    TestSupport::TempDirectory directory;
    const fs::path notExecutable = directory.Write("plain", "#!/bin/sh\n");
    // Three ways to fail before any child code runs: no such file, a file that may not be
    // executed, and an empty command that names no program at all.
    EXPECT_EQ(ENOENT, Platform::RunAndWait({(directory.Path() / "missing").string()}).startError);
    EXPECT_EQ(EACCES, Platform::RunAndWait({notExecutable.string()}).startError);
    EXPECT_EQ(EINVAL, Platform::RunAndWait({}).startError);
}

TEST(FindSystemProgram, LooksOnlyInTheSystemsDirectories)
{
    // A slash at position 0 means an absolute path; an empty result would yield npos and fail as
    // well.
    EXPECT_EQ(0u, Platform::FindSystemProgram("sh").string().find('/'));
    EXPECT_TRUE(Platform::FindSystemProgram("no-such-program-anywhere").empty());
}

}  // namespace

namespace {

TEST(RunAndWaitCapturingErrors, KeepsWhatTheChildSaidOnStandardError)
{
    // The script writes to both streams, so "out" showing up in the captured errors would fail the
    // comparison.
    const Platform::ChildExit child = Platform::RunAndWaitCapturingErrors(
        {Platform::FindSystemProgram("sh").string(), "-c", "echo out; echo 'it failed' >&2; exit 1"});
    EXPECT_EQ(0, child.startError);
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(1, child.status);
    EXPECT_EQ("it failed\n", child.errors);
}

TEST(FindRootOwnedProgram, TakesOnlyAFileNoOneButRootCanChange)
{
    // Files made here belong to the effective user, so without root even the good candidate would
    // have the wrong owner.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make files owned by root";
    TestSupport::TempDirectory root;
    struct Case {
        const char* directory;
        fs::perms permissions;
        bool taken;
    };
    // The modes are 0720, 0600 and 0750. The good file comes last, so the search has to reject the
    // others and go on to reach it.
    const Case cases[] = {
        {"group-writable", fs::perms::owner_all | fs::perms::group_write, false},
        {"not-executable", fs::perms::owner_read | fs::perms::owner_write, false},
        {"good", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, true},
    };
    std::vector<fs::path> directories{root.Path() / "missing"};
    for (const Case& c : cases) {
        const fs::path program = root.Write(fs::path(c.directory) / "tool", "#!/bin/sh\n");
        fs::permissions(program, c.permissions);
        directories.push_back(root.Path() / c.directory);
    }
    fs::create_directories(root.Path() / "link");
    fs::create_symlink(root.Path() / "good" / "tool", root.Path() / "link" / "tool");
    // The link goes to the front, giving the order link, missing, group-writable, not-executable,
    // good. Returning the link's own path would fail the comparison below, although it leads to
    // the good file.
    directories.insert(directories.begin(), root.Path() / "link");
    EXPECT_EQ(root.Path() / "good" / "tool", Platform::FindRootOwnedProgram("tool", directories));
    EXPECT_TRUE(Platform::FindRootOwnedProgram("tool", {root.Path() / "missing"}).empty());
}

}  // namespace
