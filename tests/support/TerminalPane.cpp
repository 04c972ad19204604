/*
 * Builds one shell command for the program, runs it in a detached tmux session and learns the rest
 * by asking tmux or reading a file. Every request goes through one helper that names the private
 * socket, so captures and the final kill-server reach the session the constructor made. The pane's
 * shell writes the program's exit code to a status file, which the waiting method polls.
 */
#include "TerminalPane.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// A quote inside the text closes the quoted part, adds an escaped quote and opens a new part: it's
// becomes 'it'\''s'. The pane's command is quoted twice, first its parts and then the whole,
// because popen's shell strips one layer and the pane's sh the other.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

TerminalPane::TerminalPane(const std::vector<std::string>& arguments, int columns, int rows)
{
    // Whatever the user's shell, the pane's command is read by sh.
    std::ofstream(place.Path() / "tmux.conf") << "set -g default-shell /bin/sh\nset -g history-limit 10000\n";
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u TMUX XDG_STATE_HOME=" + Quoted(stateHome.Path()) + " " +
                          Quoted(TESSALY_PROGRAM);
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    // The program's own system root unless the test gives one, as RunningProgram.
    const char* systemRoot = std::getenv("TESSALY_TEST_SYSTEM_ROOT");
    bool rootGiven = false;
    for (const std::string& argument : arguments)
        rootGiven = rootGiven || argument == "--root";
    if (systemRoot != nullptr && !rootGiven)
        command += " --root " + Quoted(systemRoot);
    // The pane stays after the program's end, for its screen to be read.
    command += "; echo $? >" + Quoted(place.Path() / "status") + "; exec sleep 3600";
    Tmux("-f " + Quoted(place.Path() / "tmux.conf") + " new-session -d -x " + std::to_string(columns) + " -y " +
         std::to_string(rows) + " " + Quoted(command));
    // Tmux() merges standard error into its result, so a failure message arrives here as well;
    // atoi makes 0 of such text, and the exception below carries it.
    const std::string pid = Tmux("display-message -p '#{pane_pid}'");
    panePid = std::atoi(pid.c_str());
    if (panePid <= 0)
        throw std::runtime_error("tmux started no pane: " + pid);
}

// The pane's shell leads its own process group, the program in it: a
// program still running goes with it, never left behind.
TerminalPane::~TerminalPane()
{
    if (panePid > 0)
        kill(-panePid, SIGKILL);
    Tmux("kill-server");
}

int TerminalPane::WaitForExit(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::filesystem::path status = place.Path() / "status";
    while (std::chrono::steady_clock::now() < deadline) {
        // The shell creates the file before echo fills it, so it can be found empty; extracting a
        // number then fails and the loop tries again.
        std::ifstream file(status);
        int code = -1;
        if (file >> code)
            return code;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
}

std::vector<std::string> TerminalPane::Rows() const
{
    return Captured("-p -S -");
}

std::vector<std::string> TerminalPane::Lines() const
{
    return Captured("-p -J -S -");
}

std::vector<std::string> TerminalPane::Captured(const std::string& options) const
{
    std::istringstream captured(Tmux("capture-pane " + options));
    std::vector<std::string> rows;
    for (std::string row; std::getline(captured, row);) {
        // For a row of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole row is erased.
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

std::string TerminalPane::Tmux(const std::string& arguments) const
{
    const std::string command = "tmux -S " + Quoted(place.Path() / "socket") + " " + arguments + " 2>&1";
    std::string printed;
    FILE* tmux = popen(command.c_str(), "r");
    if (tmux == nullptr)
        throw std::runtime_error("cannot run tmux");
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof buffer, tmux)) > 0;)
        printed.append(buffer, count);
    pclose(tmux);
    return printed;
}
