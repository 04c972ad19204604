#include "SessionLog.h"

#include "TimeStamp.h"
#include "platform/text/PrintableText.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::system_clock;

constexpr const char* kDirectoryName = "tessaly-os-update";
constexpr const char* kFilePrefix = "session-";
constexpr const char* kFileSuffix = ".log";

// The serial number as a part of a file name: letters, digits and '-' as
// they are, anything else (it comes from the device) as '_', at most 32.
std::string NamePart(const std::string& serialNumber)
{
    std::string part;
    for (const char character : serialNumber.substr(0, 32))
        part += std::isalnum(static_cast<unsigned char>(character)) != 0 || character == '-' ? character : '_';
    return part;
}

// A name that sorts by the time the session started.
std::string NewFileName(const std::string& serialNumber)
{
    const auto now = Clock::now();
    const std::time_t seconds = Clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char date[32];
    std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &utc);
    char name[96];
    std::snprintf(name, sizeof name, "%s%s-%03d-%d", kFilePrefix, date, static_cast<int>(milliseconds),
                  static_cast<int>(getpid()));
    return std::string(name) + (serialNumber.empty() ? "" : "-" + NamePart(serialNumber)) + kFileSuffix;
}

// Exactly the names NewFileName() makes: the user's own files beside them
// are never counted or removed.
bool IsSessionLogName(const std::string& name)
{
    static const std::regex kName(std::string(kFilePrefix) + R"(\d{8}-\d{6}-\d{3}-\d+(-[A-Za-z0-9_-]{1,32})?)" + "\\" +
                                  kFileSuffix);
    return std::regex_match(name, kName);
}

// mkdir -p, private to the user: the log names the instrument and its owner's
// paths.
int MakeDirectories(const std::string& directory)
{
    for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        const std::string part = directory.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

std::string HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

Clock::time_point TimeOf(const timespec& time)
{
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(time.tv_sec) +
                                                                         std::chrono::nanoseconds(time.tv_nsec)));
}

timespec TimespecOf(Clock::time_point time)
{
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((since - seconds).count())};
}

std::string Padded(std::string text, size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// A log that a running session holds is never removed: only a lock that
// nobody shares lets the name go.
void RemoveUnlessHeld(int directory, const std::string& name)
{
    const int opened = openat(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return;
    if (flock(opened, LOCK_EX | LOCK_NB) == 0)
        unlinkat(directory, name.c_str(), 0);
    close(opened);
}

// An entry cut off by the full disk is taken back, so that the log ends on
// a whole line, unless another session has written after it. Where even
// that fails, the log is named incomplete all the same.
void TakeBackCutEntry(int descriptor, size_t cut)
{
    struct stat status {};
    const off_t end = lseek(descriptor, 0, SEEK_CUR);
    const off_t start = end - static_cast<off_t>(cut);
    if (cut > 0 && start >= 0 && fstat(descriptor, &status) == 0 && status.st_size == end)
        std::ignore = ftruncate(descriptor, start);
}

}  // namespace

std::string SessionLogDirectory()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/" + kDirectoryName;
    const std::string home = HomeDirectory();
    return home.empty() ? "" : home + "/.local/state/" + kDirectoryName;
}

CSessionLog::CSessionLog(const std::string& chosenFile, const std::string& serialNumber)
{
    if (!chosenFile.empty()) {
        OpenChosenFile(chosenFile);
        return;
    }
    const std::string directory = SessionLogDirectory();
    if (directory.empty()) {
        problem = "no home directory for the session log";
        return;
    }
    OpenNewFile(directory, serialNumber);
}

CSessionLog::~CSessionLog()
{
    if (descriptor >= 0)
        close(descriptor);
}

void CSessionLog::OpenNewFile(const std::string& directory, const std::string& serialNumber)
{
    if (const int error = MakeDirectories(directory)) {
        Fail("cannot create the session log directory " + directory, std::strerror(error));
        return;
    }
    path = directory + "/" + NewFileName(serialNumber);
    const int opened = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (opened < 0) {
        Fail("cannot write the session log " + path, std::strerror(errno));
        return;
    }
    Take(opened);
    RemoveOldSessionLogs(directory, Clock::now());
}

void CSessionLog::OpenChosenFile(const std::string& chosenFile)
{
    // The failure line names the log, and a relative name means nothing
    // to whoever reads it later, elsewhere.
    std::error_code error;
    path = std::filesystem::absolute(chosenFile, error).string();
    if (error)
        path = chosenFile;
    // Opening never waits: a FIFO without a reader would hold the session
    // before its first line. Only a regular file keeps what is written, so
    // only one is taken.
    const std::string what = "cannot write the session log " + chosenFile;
    const int opened = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    struct stat status {};
    if (opened < 0) {
        const int openError = errno;
        const bool irregular = stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
        Fail(what, irregular ? "not a regular file" : std::strerror(openError));
        return;
    }
    if (fstat(opened, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(opened);
        Fail(what, "not a regular file");
        return;
    }
    fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    Take(opened);
}

void CSessionLog::Take(int opened)
{
    descriptor = opened;
    // Shared, so that sessions given the same file can all hold it; where
    // the file system has no locks, the log is kept by its age alone.
    flock(descriptor, LOCK_SH | LOCK_NB);
    // A limit on the size of files (ulimit -f) must cut off the log, never
    // the update: the signal would end the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

void CSessionLog::SetProblemSink(std::function<void(const std::string&)> sink)
{
    problemSink = std::move(sink);
    if (!problem.empty() && problemSink)
        problemSink(problem);
}

void RemoveOldSessionLogs(const std::string& directory, std::chrono::system_clock::time_point now)
{
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr)
        return;
    const int directoryFd = dirfd(listing);
    struct Log {
        Clock::time_point written;
        std::string name;
    };
    std::vector<Log> logs;
    while (const dirent* entry = readdir(listing)) {
        struct stat status {};
        if (!IsSessionLogName(entry->d_name) ||
            fstatat(directoryFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        Clock::time_point written = TimeOf(status.st_mtim);
        // Counted as newer, a log from a clock set ahead would outlive every
        // real one and never age.
        if (written > now) {
            const timespec times[2] = {{0, UTIME_OMIT}, TimespecOf(now)};
            utimensat(directoryFd, entry->d_name, times, AT_SYMLINK_NOFOLLOW);
            written = now;
        }
        logs.push_back({written, entry->d_name});
    }
    if (logs.size() > CSessionLog::kKeptLogs) {
        std::sort(logs.begin(), logs.end(),
                  [](const Log& a, const Log& b) { return std::tie(a.written, a.name) > std::tie(b.written, b.name); });
        const Clock::time_point oldestKept = now - std::chrono::hours(24 * CSessionLog::kKeptDays);
        for (size_t i = CSessionLog::kKeptLogs; i < logs.size(); ++i) {
            if (logs[i].written < oldestKept)
                RemoveUnlessHeld(directoryFd, logs[i].name);
        }
    }
    closedir(listing);
}

void CSessionLog::Fail(const std::string& what, const std::string& why)
{
    path.clear();
    problem = what + ": " + why;
}

// A full disk loses the rest of the log, never the update; what was written
// stays, and so does its name, marked incomplete. A log that took nothing is
// not named at all.
void CSessionLog::StopWriting(int error)
{
    close(descriptor);
    descriptor = -1;
    problem = "cannot write the session log " + path + ": " + std::strerror(error);
    if (written)
        incomplete = std::strerror(error);
    else
        path.clear();
    if (problemSink)
        problemSink(problem);
}

void CSessionLog::Write(const std::string& kind, const std::string& text)
{
    if (descriptor < 0)
        return;
    const std::string prefix = TimeStamp() + "  " + Padded(std::to_string(getpid()), 7) + " " + Padded(kind, 10) + " ";
    const std::string lines = !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
    std::string entry;
    size_t start = 0;
    do {
        const size_t end = lines.find('\n', start);
        entry += prefix +
                 Platform::PrintableText(std::string_view(lines).substr(
                     start, end == std::string::npos ? std::string::npos : end - start)) +
                 "\n";
        start = end == std::string::npos ? lines.size() + 1 : end + 1;
    } while (start <= lines.size());
    // One write for the whole entry: sessions that share a file append
    // their entries whole, never mixed within a line.
    size_t done = 0;
    while (done < entry.size()) {
        const ssize_t count = ::write(descriptor, entry.data() + done, entry.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int error = count < 0 ? errno : ENOSPC;
            TakeBackCutEntry(descriptor, done);
            StopWriting(error);
            return;
        }
        done += static_cast<size_t>(count);
    }
    written = true;
}
