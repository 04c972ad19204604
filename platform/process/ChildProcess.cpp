#include "ChildProcess.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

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

    int ChangeDirectory(const std::filesystem::path& directory)
    {
        return ::posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    }

    int error = 0;
    posix_spawn_file_actions_t actions;
};

}  // namespace

ChildExit RunAndWait(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory)
{
    ChildExit result;
    if (arguments.empty()) {
        result.startError = EINVAL;
        return result;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    CSpawnActions actions;
    if (actions.error != 0) {
        result.startError = actions.error;
        return result;
    }
    if (!workingDirectory.empty()) {
        if (const int error = actions.ChangeDirectory(workingDirectory)) {
            result.startError = error;
            return result;
        }
    }
    pid_t child = 0;
    if (const int error = ::posix_spawn(&child, argv[0], &actions.actions, nullptr, argv.data(), environ)) {
        result.startError = error;
        return result;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            result.startError = errno;
            return result;
        }
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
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

}  // namespace Platform
