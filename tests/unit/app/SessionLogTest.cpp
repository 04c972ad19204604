#include "session/SessionLog.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/WithoutFileOverride.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TestSupport::ScopedEnvironment;
using TestSupport::TempDirectory;

std::vector<std::string> Names(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SessionLog, TheStateDirectoryFollowsXdgStateHomeThenHome)
{
    struct Case {
        const char* stateHome;
        const char* home;
        std::string directory;
    };
    const Case cases[] = {
        {"/var/tmp/state", "/home/ana", "/var/tmp/state/tessaly-os-update"},
        {"relative/state", "/home/ana", "/home/ana/.local/state/tessaly-os-update"},
        {"", "/home/ana", "/home/ana/.local/state/tessaly-os-update"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stateHome);
        ScopedEnvironment state("XDG_STATE_HOME", c.stateHome);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(c.directory, SessionLogDirectory());
    }
}

TEST(SessionLog, EachSessionGetsAPrivateFileOfTimeStampedLines)
{
    TempDirectory state;
    ScopedEnvironment stateHome("XDG_STATE_HOME", state.Path().string() + "/deeper");
    std::string path;
    {
        CSessionLog log;
        ASSERT_TRUE(log.Problem().empty()) << log.Problem();
        path = log.Path();
        log.Write("text", "Sending update...");
        log.Write("error", "Unable To Contact Tessaly\nUnable to contact the Tessaly.\n");
    }
    const fs::path directory = state.Path() / "deeper" / "tessaly-os-update";
    EXPECT_EQ(directory, fs::path(path).parent_path());
    EXPECT_TRUE(
        std::regex_match(fs::path(path).filename().string(), std::regex(R"(session-\d{8}-\d{6}-\d{3}-\d+\.log)")))
        << path;
    EXPECT_EQ(fs::perms::owner_all, fs::status(directory).permissions() & fs::perms::all);
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(path).permissions() & fs::perms::all);

    const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d  )";
    const std::regex lines(stamp + R"(text       Sending update\.\.\.\n)" + stamp +
                           R"(error      Unable To Contact Tessaly\n)" + stamp +
                           R"(error      Unable to contact the Tessaly\.\n)");
    const std::string content = TempDirectory().Read(path);
    EXPECT_TRUE(std::regex_match(content, lines)) << content;
}

TEST(SessionLog, OnlyTheNewestTenSessionsAreKept)
{
    TempDirectory state;
    ScopedEnvironment stateHome("XDG_STATE_HOME", state.Path().string());
    const fs::path directory = state.Path() / "tessaly-os-update";
    for (int i = 10; i < 22; ++i)
        state.Write(fs::path("tessaly-os-update") / ("session-200001" + std::to_string(i) + "-000000-000-1.log"),
                    "old");
    // Not ours, though they start and end like ours; the last would sort
    // after every session.
    const std::vector<std::string> others = {"notes.txt", "session-00000000-notes.log", "session-zz.log"};
    for (const std::string& other : others)
        state.Write(fs::path("tessaly-os-update") / other, "not ours");

    CSessionLog log;
    ASSERT_TRUE(log.Problem().empty()) << log.Problem();
    std::vector<std::string> expected;
    for (int i = 13; i < 22; ++i)
        expected.push_back("session-200001" + std::to_string(i) + "-000000-000-1.log");
    expected.push_back(fs::path(log.Path()).filename().string());
    expected.insert(expected.end(), others.begin(), others.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Names(directory));
}

TEST(SessionLog, AChosenFileIsAppendedTo)
{
    TempDirectory place;
    const std::string file = (place.Path() / "update.log").string();
    place.Write("update.log", "earlier session\n");
    {
        CSessionLog log(file);
        EXPECT_EQ(file, log.Path());
        log.Write("result", "Update completed successfully.");
    }
    const std::string content = place.Read("update.log");
    EXPECT_EQ(0u, content.find("earlier session\n"));
    EXPECT_NE(std::string::npos, content.find("result     Update completed successfully.\n"));
}

// The failure line names the log: by a name that holds anywhere, and only
// when something is in it.
TEST(SessionLog, AChosenFileIsPrivateAndNamedAbsolutelyOnlyOnceWrittenTo)
{
    TempDirectory place;
    const fs::path before = fs::current_path();
    fs::current_path(place.Path());
    {
        CSessionLog log("relative.log");
        log.Write("text", "Sending update...");
        EXPECT_EQ((place.Path() / "relative.log").string(), log.Path());
    }
    fs::current_path(before);
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status(place.Path() / "relative.log").permissions() & fs::perms::all);

    CSessionLog full("/dev/full");
    full.Write("text", "Sending update...");
    EXPECT_TRUE(full.Path().empty()) << full.Path();
    EXPECT_NE(std::string::npos, full.Problem().find("/dev/full: No space left on device")) << full.Problem();
}

// Nothing can be written: the log says why, names no file and takes every
// line without complaint.
TEST(SessionLog, AReadOnlyPlaceLeavesNoLogAndSaysWhy)
{
    TempDirectory place;
    fs::create_directories(place.Path() / "state");
    fs::create_directories(place.Path() / "logs");
    chmod((place.Path() / "state").c_str(), 0500);
    chmod((place.Path() / "logs").c_str(), 0500);
    TestSupport::CWithoutFileOverride asAUser;
    struct Case {
        const char* name;
        std::string chosenFile;
        const char* problem;
    };
    const Case cases[] = {
        {"state directory", "", "cannot create the session log directory "},
        {"chosen file", (place.Path() / "logs" / "update.log").string(), "cannot write the session log "},
    };
    ScopedEnvironment stateHome("XDG_STATE_HOME", (place.Path() / "state").string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSessionLog log(c.chosenFile);
        EXPECT_TRUE(log.Path().empty());
        EXPECT_EQ(0u, log.Problem().find(c.problem)) << log.Problem();
        EXPECT_NE(std::string::npos, log.Problem().find("Permission denied")) << log.Problem();
        log.Write("text", "goes nowhere");
    }
    EXPECT_TRUE(fs::is_empty(place.Path() / "state"));
    EXPECT_TRUE(fs::is_empty(place.Path() / "logs"));
}

}  // namespace
