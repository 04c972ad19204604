#pragma once

#include <string>
#include <vector>

// The program started as a child process, its standard output and error
// read through one pipe, as a user's terminal (or a script) would see them.
class RunningProgram {
public:
    // launcher: a program (and its arguments) that starts it, such as
    // setpriv taking rights away; empty: started directly.
    explicit RunningProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher = {});
    ~RunningProgram();

    // Reads until text has appeared in the output or timeoutMs passed.
    bool WaitForText(const std::string& text, int timeoutMs);
    // Reads to the end and returns the exit code (-1 when it did not exit
    // within timeoutMs, and then it is killed).
    int WaitForExit(int timeoutMs);
    bool IsRunning();
    void Signal(int signal);

    const std::string& Output() const { return output; }

private:
    // Reads what is there within waitMs; false at end of output.
    bool ReadSome(int waitMs);

    int pid = -1;
    int outputFd = -1;
    bool exited = false;
    int exitCode = -1;
    std::string output;
};
