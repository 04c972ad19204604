#include "session/SessionLog.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/WithoutFileOverride.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;
using TestSupport::ScopedEnvironment;
using TestSupport::TempDirectory;
constexpr auto kDay = std::chrono::hours(24);

std::vector<std::string> Names(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so both sides of a comparison are sorted.
    std::sort(names.begin(), names.end());
    return names;
}

void SetWritten(const fs::path& file, Clock::time_point written)
{
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds.count()), (since - seconds).count()}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, file.c_str(), times, 0)) << file;
}

Clock::time_point Written(const fs::path& file)
{
    struct stat status {};
    EXPECT_EQ(0, stat(file.c_str(), &status)) << file;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
}

// An earlier session's log in the state directory, named as the session
// that wrote it at `written` (by its clock) would have named it.
fs::path EarlierLog(const TempDirectory& state, int process, Clock::time_point written)
{
    const std::time_t seconds = Clock::to_time_t(written);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char name[64];
    std::strftime(name, sizeof name, "session-%Y%m%d-%H%M%S-000-", &utc);
    const fs::path file =
        state.Write(fs::path("tessaly-os-update") / (name + std::to_string(process) + ".log"), "earlier session\n");
    SetWritten(file, written);
    return file;
}

// Files in the state directory that are not session logs, though they
// start and end like them.
const std::vector<std::string> kOtherFiles = {"notes.txt", "session-00000000-notes.log", "session-zz.log"};

std::vector<fs::path> WithOtherFiles(const TempDirectory& state, std::vector<fs::path> files)
{
    for (const std::string& other : kOtherFiles)
        files.push_back(state.Write(fs::path("tessaly-os-update") / other, "not ours"));
    return files;
}

std::vector<std::string> NamesOf(const std::vector<fs::path>& files)
{
    std::vector<std::string> names;
    for (const fs::path& file : files)
        names.push_back(file.filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the limit on the size of this process's files (ulimit -f) for as long
// as it lives: a file that reaches it fails to grow as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before{};
};

TEST(SessionLog, TheStateDirectoryFollowsXdgStateHomeThenHome)
{
    struct Case {
        const char* stateHome;
        const char* home;
        std::string directory;
    };
    // XDG_STATE_HOME counts only when it is absolute: relative/state is passed over, and HOME's
    // .local/state is expected instead.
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

    std::string process = std::to_string(getpid());
    process.resize(7, ' ');
    const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d  )" + process + " ";
    const std::regex lines(stamp + R"(text       Sending update\.\.\.\n)" + stamp +
                           R"(error      Unable To Contact Tessaly\n)" + stamp +
                           R"(error      Unable to contact the Tessaly\.\n)");
    const std::string content = TempDirectory().Read(path);
    EXPECT_TRUE(std::regex_match(content, lines)) << content;
}

// A log a user was told of must still be there when they look: in a batch
// of many runs a log goes only once a hundred newer ones are there and it is
// older than thirty days.
TEST(SessionLog, ALogGoesOnlyWhenAHundredAreNewerAndItIsOlderThanThirtyDays)
{
    struct Case {
        const char* name;
        int earlier;
        std::chrono::hours age;
        int removed;
    };
    const Case cases[] = {
        {"105 logs of 40 days: the oldest beyond the newest 100", 105, 40 * kDay, 6},
        {"150 logs of 29 days: none", 150, 29 * kDay, 0},
        {"99 logs of a year: none", 99, 365 * kDay, 0},
        {"100 logs of a year: the oldest", 100, 365 * kDay, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory state;
        ScopedEnvironment stateHome("XDG_STATE_HOME", state.Path().string());
        const Clock::time_point now = Clock::now();
        // Each a minute older than the one before.
        std::vector<fs::path> earlier;
        for (int i = 0; i < c.earlier; ++i)
            earlier.push_back(EarlierLog(state, i + 1, now - c.age - std::chrono::minutes(i)));
        std::vector<fs::path> kept(earlier.begin(), earlier.end() - c.removed);
        kept = WithOtherFiles(state, kept);

        CSessionLog log;
        ASSERT_TRUE(log.Problem().empty()) << log.Problem();
        kept.push_back(log.Path());
        EXPECT_EQ(NamesOf(kept), Names(state.Path() / "tessaly-os-update"));
    }
}

// Sessions run side by side, and a window may stay open for weeks: the log
// of a running session is never taken from under it.
TEST(SessionLog, TheLogOfARunningSessionIsNeverRemoved)
{
    TempDirectory state;
    ScopedEnvironment stateHome("XDG_STATE_HOME", state.Path().string());
    const fs::path directory = state.Path() / "tessaly-os-update";
    std::optional<CSessionLog> running(std::in_place);
    running->Write("text", "Please connect your Tessaly to the USB port.");
    const std::string runningPath = running->Path();
    SetWritten(runningPath, Clock::now() - 365 * kDay);
    for (int i = 0; i < 105; ++i)
        EarlierLog(state, i + 1, Clock::now() - 40 * kDay - std::chrono::hours(i));

    // 107 logs: the running one, the oldest, stays; six others go.
    const CSessionLog next;
    EXPECT_TRUE(fs::exists(runningPath));
    EXPECT_EQ(101u, Names(directory).size());

    running.reset();
    RemoveOldSessionLogs(directory.string(), Clock::now());
    EXPECT_FALSE(fs::exists(runningPath)) << "once the session has ended, its log goes by the same rule";
    EXPECT_EQ(100u, Names(directory).size());
}

// A clock once set ahead left logs dated in the future: they are no newer
// than any log written since, and they age from when they were seen.
TEST(SessionLog, ALogDatedAheadOfNowAgesFromNow)
{
    TempDirectory state;
    ScopedEnvironment stateHome("XDG_STATE_HOME", state.Path().string());
    const fs::path directory = state.Path() / "tessaly-os-update";
    const Clock::time_point ahead = Clock::now() + 365 * kDay;
    for (int i = 0; i < 120; ++i)
        EarlierLog(state, i + 1, ahead + std::chrono::minutes(i));

    const Clock::time_point before = Clock::now();
    std::string path;
    {
        const CSessionLog log;
        path = log.Path();
    }
    const Clock::time_point after = Clock::now();
    EXPECT_TRUE(fs::exists(path));
    const std::vector<std::string> names = Names(directory);
    EXPECT_EQ(121u, names.size());
    for (const std::string& name : names) {
        const Clock::time_point written = Written(directory / name);
        if (name != fs::path(path).filename()) {
            EXPECT_TRUE(written >= before && written <= after) << name;
        }
    }

    RemoveOldSessionLogs(directory.string(), after + 31 * kDay);
    EXPECT_EQ(100u, Names(directory).size());
}

TEST(SessionLog, AChosenFileIsAppendedTo)
{
    TempDirectory place;
    const std::string file = (place.Path() / "update.log").string();
    place.Write("update.log", "earlier session\n");
    {
        CSessionLog log(file);
        // Asked before the first Write, yet the file is named, since it already holds an earlier
        // line.
        EXPECT_EQ(file, log.Path());
        log.Write("result", "Update completed successfully.");
    }
    const std::string content = place.Read("update.log");
    EXPECT_EQ(0u, content.find("earlier session\n"));
    EXPECT_NE(std::string::npos, content.find("result     Update completed successfully.\n"));
}

// The failure line names the log by a name that holds anywhere.
TEST(SessionLog, AChosenFileIsPrivateAndNamedAbsolutely)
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
}

// Opening a FIFO without a reader would wait for one before the session's
// first line, and what a FIFO or a device takes is not kept: only a regular
// file is a log.
TEST(SessionLog, OnlyARegularFileIsTakenAndOpeningItNeverWaits)
{
    TempDirectory place;
    const std::string fifo = (place.Path() / "update.fifo").string();
    const std::string readFifo = (place.Path() / "read.fifo").string();
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    ASSERT_EQ(0, mkfifo(readFifo.c_str(), 0600));
    const int reader = open(readFifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"a FIFO without a reader", fifo},
        {"a FIFO with a reader", readFifo},
        {"a device", "/dev/full"},
        {"a directory", place.Path().string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSessionLog log(c.file);
        log.Write("text", "Sending update...");
        EXPECT_TRUE(log.Path().empty()) << log.Path();
        EXPECT_EQ("cannot write the session log " + c.file + ": not a regular file", log.Problem());
    }
    char byte = 0;
    EXPECT_GE(0, read(reader, &byte, 1)) << "nothing reaches the FIFO's reader";
    close(reader);
}

// A disk that fills during the session: the session hears of it once, the
// log is named incomplete and ends on its last whole line; a log that took
// nothing is not named at all. A limit on the size of files stands in for
// the full disk: the kernel cuts the write as a full file system does,
// without root, and the log treats every failed write alike.
TEST(SessionLog, ALogThatFillsUpSaysSoOnceAndEndsOnAWholeLine)
{
    struct Case {
        const char* name;
        rlim_t limit;
        bool named;
    };
    const Case cases[] = {
        {"room for a few lines", 300, true},
        {"room for nothing", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory place;
        const std::string file = (place.Path() / "update.log").string();
        std::vector<std::string> told;
        std::string path;
        std::string incomplete;
        {
            const FileSizeLimit limit(c.limit);
            CSessionLog log(file);
            log.SetProblemSink([&told](const std::string& problem) { told.push_back(problem); });
            for (int i = 10; i < 30; ++i)
                log.Write("text", "Line " + std::to_string(i) + " of a session that outgrows the disk");
            path = log.Path();
            incomplete = log.Incomplete();
            ASSERT_EQ(1u, told.size());
            EXPECT_EQ(log.Problem(), told[0]);
        }
        EXPECT_EQ("cannot write the session log " + file + ": File too large", told[0]);
        EXPECT_EQ(c.named ? file : "", path);
        EXPECT_EQ(c.named ? "File too large" : "", incomplete);
        const std::string content = place.Read("update.log");
        EXPECT_LT(content.size(), c.limit + 1);
        if (c.named) {
            ASSERT_FALSE(content.empty());
            const std::regex wholeLines(R"((\d{4}-\d\d-\d\dT[^ ]+  \d+ +text       Line \d\d of a session that )"
                                        R"(outgrows the disk\n)+)");
            EXPECT_TRUE(std::regex_match(content, wholeLines)) << content;
        } else {
            EXPECT_EQ("", content);
        }
    }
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
    // Root may write into a directory of mode 0500, so the denials below need a process without
    // that right. Being declared after place, this object is destroyed before it.
    TestSupport::CWithoutFileOverride asAUser;
    struct Case {
        const char* name;
        std::string chosenFile;
        const char* problem;
    };
    // The state directory is read-only in both cases; the second must still complain about its
    // chosen file and not about the directory.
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
        // Must neither throw nor leave a file behind; the two directories are checked after the
        // loop.
        log.Write("text", "goes nowhere");
    }
    EXPECT_TRUE(fs::is_empty(place.Path() / "state"));
    EXPECT_TRUE(fs::is_empty(place.Path() / "logs"));
}

}  // namespace
