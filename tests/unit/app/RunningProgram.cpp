/*
 * Starts a program as a child through fork and execv and gathers what it prints from a pipe. Both
 * waiting methods loop over ReadSome, which appends to output, and work out the time left again
 * before each read, so many small reads share one deadline. The child can be reaped only once, by
 * WaitForExit, IsRunning or the destructor; exited tells the others that it has happened.
 */
#include "RunningProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    // The pointers borrow from launcher and arguments, which outlive the execv below. execv does
    // not search PATH, so the first entry must be a path.
    std::vector<char*> argv;
    for (const std::string& part : launcher)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(const_cast<char*>(TESSALY_PROGRAM));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        dup2(ends[1], STDOUT_FILENO);
        dup2(ends[1], STDERR_FILENO);
        // No display: the terminal front end must not need one.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // While the parent held a write end, read would not report the end of output.
    close(ends[1]);
    outputFd = ends[0];
}

RunningProgram::~RunningProgram()
{
    // With a pid of -1, kill would address every process the caller may signal.
    if (!exited && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (outputFd >= 0)
        close(outputFd);
}

bool RunningProgram::ReadSome(int waitMs)
{
    pollfd watch{outputFd, POLLIN, 0};
    // Nothing within waitMs is not the end of output; the caller's deadline decides whether to go
    // on.
    if (poll(&watch, 1, waitMs) <= 0)
        return true;
    char buffer[4096];
    const ssize_t count = read(outputFd, buffer, sizeof buffer);
    if (count <= 0)
        return false;
    output.append(buffer, static_cast<size_t>(count));
    return true;
}

bool RunningProgram::WaitForText(const std::string& text, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output.find(text) == std::string::npos) {
        if (RemainingMs(deadline) == 0 || !ReadSome(RemainingMs(deadline)))
            return output.find(text) != std::string::npos;
    }
    return true;
}

int RunningProgram::WaitForExit(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (RemainingMs(deadline) > 0 && ReadSome(RemainingMs(deadline))) {
    }
    if (RemainingMs(deadline) == 0 && IsRunning())
        return -1;
    int status = 0;
    if (!exited && waitpid(pid, &status, 0) == pid) {
        exited = true;
        // Death by a signal becomes 128 plus its number: SIGKILL, 9, gives 137.
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exitCode;
}

bool RunningProgram::IsRunning()
{
    if (exited)
        return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return true;
    exited = true;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

void RunningProgram::Signal(int signal)
{
    // Once the child is reaped, its number may belong to another process.
    if (!exited)
        kill(pid, signal);
}
