#pragma once

#include "tests/support/TempDirectory.h"

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The program started as a child process, its standard output and error
// read as a user's terminal (or a script) would see them. What it prints
// with --json is checked against the JSON Schema the package ships once it
// has exited: every line of every run a test makes, a test failure when one
// does not fit. Its state
// directory (XDG_STATE_HOME, where session logs go) is a private temporary
// one, never the real home's, unless the options name another, and its
// system root (--root) is the test process's own unless the arguments give
// one.
class RunningProgram {
public:
    struct Options {
        // Standard error read apart from standard output.
        bool separateErrors = false;
        // Standard output and error on a pseudo-terminal that is the
        // program's controlling terminal, instead of a pipe.
        bool onTerminal = false;
        // A program (and its arguments) that starts it, such as setpriv
        // taking rights away; empty: started directly.
        std::vector<std::string> launcher;
        // Set in the program's environment, after XDG_STATE_HOME.
        std::vector<std::pair<std::string, std::string>> environment;
        // This process's display passed on, for the window; without it the
        // program has none, as the terminal front end must not need one.
        bool withDisplay = false;
    };

    explicit RunningProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher = {});
    RunningProgram(const std::vector<std::string>& arguments, const Options& options);
    ~RunningProgram();

    // Reads until text has appeared in the output or timeoutMs passed.
    bool WaitForText(const std::string& text, int timeoutMs);
    // Reads to the end and returns the exit code (-1 when it did not exit
    // within timeoutMs, and then it is killed).
    int WaitForExit(int timeoutMs);
    bool IsRunning();
    int Pid() const { return pid; }
    // What the program used over its whole run (CPU time, peak resident
    // memory), as the kernel accounted it when it was reaped; zero until
    // then.
    const rusage& Usage() const { return usage; }
    void Signal(int signal);
    // Stops reading and closes the reading end: the terminal (or pipe) the
    // program writes to has gone away.
    void CloseOutput();

    // Standard output (with standard error unless kept apart).
    const std::string& Output() const { return output; }
    const std::string& Errors() const { return errors; }
    // The XDG_STATE_HOME the program was given by default.
    const std::filesystem::path& StateHome() const { return stateHome.Path(); }

private:
    // Reads what is there within waitMs; false at end of output.
    bool ReadSome(int waitMs);
    void Exited(int status);
    // Checks the JSON the program printed, once it has been read to its end.
    void CheckJson() const;

    std::vector<std::string> arguments;
    bool separateErrors = false;
    TestSupport::TempDirectory stateHome;
    int pid = -1;
    int outputFd = -1;
    int errorFd = -1;
    bool exited = false;
    bool outputAbandoned = false;
    bool jsonChecked = false;
    int exitCode = -1;
    rusage usage{};
    std::string output;
    std::string errors;
};

// The session logs in directory, oldest first.
std::vector<std::filesystem::path> SessionLogs(const std::filesystem::path& directory);
// A file's content.
std::string ReadFile(const std::filesystem::path& file);
