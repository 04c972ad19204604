#include "SessionLog.h"

#include "TimeStamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <vector>

namespace {

constexpr const char* kDirectoryName = "tessaly-os-update";
constexpr const char* kFilePrefix = "session-";
constexpr const char* kFileSuffix = ".log";

// A name that sorts by the time the session started.
std::string NewFileName()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char date[32];
    std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &utc);
    char name[96];
    std::snprintf(name, sizeof name, "%s%s-%03d-%d%s", kFilePrefix, date, static_cast<int>(milliseconds),
                  static_cast<int>(getpid()), kFileSuffix);
    return name;
}

// Exactly the names NewFileName() makes: the user's own files beside them
// are never counted or removed, and a name that only looks like ours cannot
// sort after every real one.
bool IsSessionLogName(const std::string& name)
{
    static const std::regex kName(std::string(kFilePrefix) + R"(\d{8}-\d{6}-\d{3}-\d+)" + "\\" + kFileSuffix);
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

}  // namespace

std::string SessionLogDirectory()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/" + kDirectoryName;
    const std::string home = HomeDirectory();
    return home.empty() ? "" : home + "/.local/state/" + kDirectoryName;
}

CSessionLog::CSessionLog(const std::string& chosenFile)
{
    if (chosenFile.empty()) {
        const std::string directory = SessionLogDirectory();
        if (directory.empty()) {
            problem = "no home directory for the session log";
            return;
        }
        OpenNewFile(directory);
        return;
    }
    // The failure line names the log, and a relative name means nothing
    // to whoever reads it later, elsewhere.
    std::error_code error;
    path = std::filesystem::absolute(chosenFile, error).string();
    if (error)
        path = chosenFile;
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
    if (descriptor < 0 || (file = fdopen(descriptor, "a")) == nullptr) {
        const int error = errno;
        if (descriptor >= 0)
            close(descriptor);
        Fail("cannot write the session log " + chosenFile, error);
    }
}

CSessionLog::~CSessionLog()
{
    if (file != nullptr)
        std::fclose(file);
}

void CSessionLog::OpenNewFile(const std::string& directory)
{
    if (const int error = MakeDirectories(directory)) {
        Fail("cannot create the session log directory " + directory, error);
        return;
    }
    path = directory + "/" + NewFileName();
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0 || (file = fdopen(descriptor, "w")) == nullptr) {
        const int error = errno;
        if (descriptor >= 0)
            close(descriptor);
        Fail("cannot write the session log " + path, error);
        return;
    }
    RemoveOldLogs(directory);
}

// The newest kKeptLogs stay, this session's among them.
void CSessionLog::RemoveOldLogs(const std::string& directory)
{
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        if (IsSessionLogName(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    closedir(listing);
    if (names.size() <= kKeptLogs)
        return;
    std::sort(names.begin(), names.end());
    for (size_t i = 0; i + kKeptLogs < names.size(); ++i)
        unlink((directory + "/" + names[i]).c_str());
}

void CSessionLog::Fail(const std::string& what, int error)
{
    path.clear();
    problem = what + ": " + std::strerror(error);
}

void CSessionLog::Write(const std::string& kind, const std::string& text)
{
    if (file == nullptr)
        return;
    const std::string stamp = TimeStamp();
    const std::string lines = !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
    size_t start = 0;
    do {
        const size_t end = lines.find('\n', start);
        const std::string line = lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::fprintf(file, "%s  %-10s %s\n", stamp.c_str(), kind.c_str(), line.c_str());
        start = end == std::string::npos ? lines.size() + 1 : end + 1;
    } while (start <= lines.size());
    // A full disk loses the rest of the log, never the update; what was
    // written stays, and so does its name. A log that took nothing is not
    // named at all.
    if (std::fflush(file) != 0) {
        problem = "cannot write the session log " + path + ": " + std::strerror(errno);
        std::fclose(file);
        file = nullptr;
        if (!written)
            path.clear();
        return;
    }
    written = true;
}
