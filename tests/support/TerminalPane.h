#pragma once

#include "tests/support/TempDirectory.h"

#include <filesystem>
#include <string>
#include <vector>

// The program run in a pane of tmux, a real terminal of a given size, on a
// tmux server of its own (its socket in a private directory, no
// configuration read) that ends with the object: the screen is read back as
// a user sees it. As with RunningProgram, the program gets a private state
// directory, the test process's system root and no display.
class TerminalPane {
public:
    // Throws when tmux cannot start.
    TerminalPane(const std::vector<std::string>& arguments, int columns, int rows);
    ~TerminalPane();
    TerminalPane(const TerminalPane&) = delete;
    TerminalPane& operator=(const TerminalPane&) = delete;

    // The program's exit code, or -1 when it has not ended within timeoutMs.
    int WaitForExit(int timeoutMs);
    // What the pane shows and has scrolled away, one row each, empty rows
    // at the end left out.
    std::vector<std::string> Rows() const;
    // The same with each line the terminal wrapped joined again.
    std::vector<std::string> Lines() const;

private:
    std::vector<std::string> Captured(const std::string& options) const;
    // tmux on the private server with these (quoted) arguments; what it
    // printed.
    std::string Tmux(const std::string& arguments) const;

    TestSupport::TempDirectory place;
    TestSupport::TempDirectory stateHome;
    int panePid = -1;
};
