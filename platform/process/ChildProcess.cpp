/*
 * Starts child processes with posix_spawn, waits for them and reports the end as a ChildExit; also
 * looks up programs in fixed or given directories. Both run functions go through Spawn, which
 * returns an errno value, and call Wait only when that is 0, since there is no child otherwise.
 * The capturing one reads a pipe to its end between the two steps. The two lookups start nothing;
 * they return a path or an empty one.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

extern char** environ;

namespace Platform {

namespace {

constexpr size_t kMaxCapturedErrors = 64 * 1024;

// Owns the spawn file actions for the length of one start.
class CSpawnActions {
public:
    CSpawnActions() { error = ::posix_spawn_file_actions_init(&actions); }
    ~CSpawnActions()
    {
        if (error == 0)
            ::posix_spawn_file_actions_destroy(&actions);
    }
    CSpawnActions(const CSpawnActions&) = delete;
    CSpawnActions& operator=(const CSpawnActions&) = delete;

    posix_spawn_file_actions_t actions;
    int error = 0;
};

// Closes the descriptor on every way out.
class CPipeEnd {
public:
    ~CPipeEnd() { Close(); }
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int fd = -1;
};

// Starts the child; with errorsTo >= 0 its standard error goes there.
int Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory, int errorsTo,
          pid_t* child)
{
    if (arguments.empty())
        return EINVAL;
    // The pointers borrow the strings of arguments, which outlive the call; the array must end
    // with a null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    CSpawnActions actions;
    if (actions.error != 0)
        return actions.error;
    // The child changes directory before it executes the program, so a relative arguments[0] is
    // looked up from workingDirectory.
    if (!workingDirectory.empty()) {
        if (const int error = ::posix_spawn_file_actions_addchdir_np(&actions.actions, workingDirectory.c_str()))
            return error;
    }
    // The copy at descriptor 2 does not inherit close-on-exec, so it survives into the program
    // while the pipe's own ends close.
    if (errorsTo >= 0) {
        if (const int error = ::posix_spawn_file_actions_adddup2(&actions.actions, errorsTo, STDERR_FILENO))
            return error;
    }
    return ::posix_spawn(child, argv[0], &actions.actions, nullptr, argv.data(), environ);
}

void Wait(pid_t child, ChildExit* result)
{
    int status = 0;
    // A signal handler in this process can interrupt the wait; the child has not been collected
    // then, so wait again.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            result->startError = errno;
            return;
        }
    }
    // exit(3) gives exited true and status 3; an end by SIGKILL gives exited false and status 9.
    result->exited = WIFEXITED(status);
    result->status = result->exited ? WEXITSTATUS(status) : WTERMSIG(status);
}

}  // namespace

ChildExit RunAndWait(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory)
{
    ChildExit result;
    pid_t child = 0;
    result.startError = Spawn(arguments, workingDirectory, -1, &child);
    if (result.startError == 0)
        Wait(child, &result);
    return result;
}

ChildExit RunAndWaitCapturingErrors(const std::vector<std::string>& arguments,
                                    const std::filesystem::path& workingDirectory)
{
    ChildExit result;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        result.startError = errno;
        return result;
    }
    CPipeEnd readEnd;
    CPipeEnd writeEnd;
    readEnd.fd = ends[0];
    writeEnd.fd = ends[1];
    pid_t child = 0;
    result.startError = Spawn(arguments, workingDirectory, writeEnd.fd, &child);
    // Only the child may hold the write end now, so reading ends with it.
    writeEnd.Close();
    if (result.startError != 0)
        return result;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(readEnd.fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        // Past the limit room is 0 and nothing is appended, but reading goes on: a child that
        // writes more would otherwise block on a full pipe and never end.
        const size_t room = kMaxCapturedErrors - result.errors.size();
        result.errors.append(chunk, std::min(room, static_cast<size_t>(count)));
    }
    Wait(child, &result);
    return result;
}

std::filesystem::path FindSystemProgram(const std::string& name)
{
    for (const char* directory : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        const std::filesystem::path candidate = std::filesystem::path(directory) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::filesystem::path FindRootOwnedProgram(const std::string& name,
                                           const std::vector<std::filesystem::path>& directories)
{
    for (const std::filesystem::path& directory : directories) {
        const std::filesystem::path candidate = directory / name;
        struct stat status {};
        // lstat looks at the name itself, so a symbolic link is not a regular file here and is
        // passed over, even when it leads to a root-owned one.
        if (::lstat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == 0 &&
            (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 && (status.st_mode & S_IXUSR) != 0)
            return candidate;
    }
    return {};
}

}  // namespace Platform
