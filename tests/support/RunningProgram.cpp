/*
 * Runs the program under test as a child process and collects what it prints through pipes or a
 * pseudo-terminal. The constructor starts it; after that, output is taken in only while a caller
 * waits: WaitForText and WaitForExit both loop over ReadSome, which appends to output and errors
 * and closes a stream at its end. WaitForExit and IsRunning reap the child and record its end
 * through Exited. When a --json run has been read to its end, WaitForExit also passes it to
 * CheckJson, which fails the current test if the text does not fit the schema.
 */
#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll would take a negative timeout as no limit at all. Less than a whole
// millisecond left counts as 0.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Close-on-exec keeps these ends out of started programs; the copies dup2 makes on the standard
// descriptors lose the flag and stay open.
void Pipe(int ends[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
}

}  // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher)
    : RunningProgram(arguments, Options{false, false, launcher, {}, false})
{
}

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const Options& options)
    : arguments(arguments), separateErrors(options.separateErrors)
{
    int outputEnds[2] = {-1, -1};
    int errorEnds[2] = {-1, -1};
    if (options.onTerminal) {
        winsize size{24, 80, 0, 0};
        if (openpty(&outputEnds[0], &outputEnds[1], nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty");
        fcntl(outputEnds[0], F_SETFD, FD_CLOEXEC);
        fcntl(outputEnds[1], F_SETFD, FD_CLOEXEC);
    } else {
        Pipe(outputEnds);
    }
    if (options.separateErrors)
        Pipe(errorEnds);
    // argv only borrows its strings, so the options, the arguments and rootOption must all outlive
    // the exec in the child.
    std::vector<char*> argv;
    for (const std::string& part : options.launcher)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(const_cast<char*>(TESSALY_PROGRAM));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The test process's own system root, unless the test gives one: the
    // program never looks at the machine's driver store.
    const char* systemRoot = std::getenv("TESSALY_TEST_SYSTEM_ROOT");
    const std::string rootOption = "--root";
    if (systemRoot != nullptr && std::find(arguments.begin(), arguments.end(), rootOption) == arguments.end()) {
        argv.push_back(const_cast<char*>(rootOption.c_str()));
        argv.push_back(const_cast<char*>(systemRoot));
    }
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        if (options.onTerminal) {
            // Only a session leader without a controlling terminal can take one, so setsid has to
            // come before TIOCSCTTY.
            setsid();
            ioctl(outputEnds[1], TIOCSCTTY, 0);
        }
        dup2(outputEnds[1], STDOUT_FILENO);
        dup2(options.separateErrors ? errorEnds[1] : outputEnds[1], STDERR_FILENO);
        if (!options.withDisplay) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        // Set before the test's own variables, so that options.environment can still replace it.
        setenv("XDG_STATE_HOME", stateHome.Path().c_str(), 1);
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the test process's exit handlers and static
        // destructors, which the forked copy must not run; the caller sees exit code 127.
        _exit(127);
    }
    // While the parent held this end open, reading would never come to an end, even after the
    // program had gone.
    close(outputEnds[1]);
    outputFd = outputEnds[0];
    if (options.separateErrors) {
        close(errorEnds[1]);
        errorFd = errorEnds[0];
    }
}

RunningProgram::~RunningProgram()
{
    if (!exited && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (outputFd >= 0)
        close(outputFd);
    if (errorFd >= 0)
        close(errorFd);
}

// Waits up to waitMs and takes at most one buffer from each stream that is ready. True means there
// may be more to wait for, also after a timeout; with both streams closed beforehand, it sleeps
// and answers whether the program runs.
bool RunningProgram::ReadSome(int waitMs)
{
    pollfd watch[2] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
    if (outputFd < 0 && errorFd < 0) {
        poll(nullptr, 0, waitMs);
        return IsRunning();
    }
    if (poll(watch, 2, waitMs) <= 0)
        return true;
    bool open = false;
    for (pollfd& source : watch) {
        if (source.fd < 0)
            continue;
        if ((source.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            open = true;
            continue;
        }
        char buffer[4096];
        const ssize_t count = read(source.fd, buffer, sizeof buffer);
        if (count <= 0) {
            // A pseudo-terminal ends in EIO, a pipe in 0.
            close(source.fd);
            (source.fd == outputFd ? outputFd : errorFd) = -1;
            continue;
        }
        open = true;
        (source.fd == outputFd ? output : errors).append(buffer, static_cast<size_t>(count));
    }
    return open;
}

// Searches all standard output collected since the start, so text that came earlier is found at
// once. Gives up at the deadline or when ReadSome has nothing more to wait for.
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
    // Once the output is closed, ReadSome waits in steps and tells whether
    // the program still runs.
    while (RemainingMs(deadline) > 0 && ReadSome(std::min(RemainingMs(deadline), 100))) {
    }
    // -1 means still running at the deadline. IsRunning may reap the child here, and then the
    // recorded exit code is returned below.
    if (RemainingMs(deadline) == 0 && IsRunning())
        return -1;
    int status = 0;
    if (!exited && wait4(pid, &status, 0, &usage) == pid)
        Exited(status);
    // Read to its end: what a script would have read.
    if (!jsonChecked && !outputAbandoned && outputFd < 0 && errorFd < 0) {
        jsonChecked = true;
        CheckJson();
    }
    return exitCode;
}

bool RunningProgram::IsRunning()
{
    if (exited)
        return false;
    int status = 0;
    if (wait4(pid, &status, WNOHANG, &usage) != pid)
        return true;
    Exited(status);
    return false;
}

void RunningProgram::Exited(int status)
{
    exited = true;
    // A signal becomes 128 plus its number, as in a shell: SIGKILL (9) gives 137. CheckJson tells
    // killed runs by this.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A run killed by a signal printed what it had when it was killed: only runs
// that ended on their own are checked.
void RunningProgram::CheckJson() const
{
    const auto has = [this](const char* argument) {
        return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
    };
    if (!has("--json") || exitCode > 128)
        return;
    if (!separateErrors && !errors.empty()) {
        ADD_FAILURE() << "--json output mixed with standard error cannot be checked";
        return;
    }
    // --version wins over --list, and a --list run that ended with 2 is checked as events.
    const char* kind = "events";
    if (has("--version") || has("-V"))
        kind = "version";
    else if (has("--list") && exitCode != 2)
        kind = "list";
    const std::filesystem::path printed = stateHome.Path() / "printed.json";
    std::ofstream(printed, std::ios::binary) << output;
    const std::string command = std::string("python3 '") + TESSALY_JSON_CHECK + "' '" + TESSALY_JSON_SCHEMA + "' " +
                                kind + " < '" + printed.string() + "' 2>&1";
    std::string problems;
    if (FILE* checker = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t count; (count = fread(buffer, 1, sizeof buffer, checker)) > 0;)
            problems.append(buffer, count);
        if (pclose(checker) == 0)
            return;
    }
    ADD_FAILURE() << "what --json printed does not fit the schema:\n" << problems;
}

void RunningProgram::Signal(int signal)
{
    // After the child is reaped its pid may belong to another process, so nothing is sent then.
    if (!exited)
        kill(pid, signal);
}

void RunningProgram::CloseOutput()
{
    // Keeps WaitForExit from checking JSON that was cut short; from here on ReadSome only waits
    // for the program to end.
    outputAbandoned = true;
    for (int* fd : {&outputFd, &errorFd}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

std::vector<std::filesystem::path> SessionLogs(const std::filesystem::path& directory)
{
    std::vector<std::filesystem::path> logs;
    std::error_code error;
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        if (entry.path().extension() == ".log")
            logs.push_back(entry.path());
    // Directory order is unspecified; sorting by path makes the result repeatable.
    std::sort(logs.begin(), logs.end());
    return logs;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}
