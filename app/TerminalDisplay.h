#pragma once

#include <cstdio>
#include <string>

// What the terminal front end prints: one line per text, and a progress bar
// that is redrawn in place on a terminal (texts appear above it) or printed
// as a plain line per new value when the output is a file or a pipe.
class CTerminalDisplay {
public:
    CTerminalDisplay(std::FILE* out, bool redrawInPlace);

    // The same text twice in a row is printed once: the engine often says a
    // thing both as a message and as the status.
    void Line(const std::string& text);
    void Progress(int percent);
    // Leaves the bar where it is and moves below it.
    void Finish();

private:
    void DrawBar();
    void ClearBar();

    std::FILE* out;
    bool redrawInPlace;
    bool barShown = false;
    int percent = -1;
    std::string lastLine;
};

// Whether stream is a terminal.
bool IsTerminal(std::FILE* stream);
