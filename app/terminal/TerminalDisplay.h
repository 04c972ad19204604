#pragma once

#include "TerminalOutput.h"
#include "app/ProgramOptions.h"

#include <cstdio>
#include <string>

// The terminal front end's text for people: progress and result lines on
// standard output, errors and warnings on standard error, and a progress bar
// that is redrawn in place when the output is a terminal (as wide as the
// terminal allows; texts appear above it), or printed as a plain line per
// step of ten percent when the output is a file, a pipe or a dumb terminal.
// Progress never goes backwards: the furthest value reached is shown. Quiet leaves out progress
// and information; verbose adds time stamps, state changes, requests and
// replies.
// Nothing is drawn after the result line. GUI thread only.
class CTerminalDisplay : public ITerminalOutput {
public:
    using Verbosity = ProgramOptions::Verbosity;

    // prefix starts every line (the serial number of one of several
    // instruments); the bar is never drawn in place with one.
    CTerminalDisplay(std::FILE* out, std::FILE* err, bool redrawInPlace, Verbosity verbosity, std::string prefix = {});

    // The same text twice in a row is printed once: the engine often says a
    // thing both as a message and as the status.
    void Text(TextKind kind, const std::string& text) override;
    void Progress(int percent) override;
    void State(int state, const std::string& name) override;
    void Traffic(bool sent, const nlohmann::ordered_json& frame) override;
    void Instrument(const nlohmann::ordered_json& identity, const std::string& description) override;
    void Candidate(const nlohmann::ordered_json& identity, const std::string& description) override;
    void Result(const SessionOutcome& outcome) override;
    void Resized() override;

private:
    void Line(std::FILE* stream, const std::string& text);
    void DrawBar();
    void ClearBar();

    std::FILE* out;
    std::FILE* err;
    bool redrawInPlace;
    Verbosity verbosity;
    std::string prefix;
    bool barShown = false;
    bool finished = false;
    int percent = -1;
    // Columns the bar took when last drawn.
    int drawnWidth = 0;
    std::string lastLine;
};

// Whether stream is a terminal.
bool IsTerminal(std::FILE* stream);
// Whether the progress bar can be redrawn in place on stream: a terminal
// that is not a dumb one. The display draws no colours, so NO_COLOR changes
// nothing.
bool CanRedrawInPlace(std::FILE* stream);
// The width of the terminal behind stream, 80 when it cannot be told.
int TerminalColumns(std::FILE* stream);
// Its height, 24 when it cannot be told.
int TerminalRows(std::FILE* stream);
// The columns of the narrowest bar ProgressBar draws.
constexpr int kNarrowestBarColumns = 17;
// A progress bar and its percentage ("[#####.....]  50%") in at most
// columns columns and at most 60 cells wide, or the percentage alone
// (" 50%") where the narrowest bar does not fit. Its width depends on
// columns only, never on percent.
std::string ProgressBar(int percent, int columns);
