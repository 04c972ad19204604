#pragma once

#include "BatchLines.h"
#include "BatchOutput.h"
#include "BoardLines.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A batch on a terminal that can redraw in place: a board of one row per
// instrument (its serial number, its latest step or status, then how it
// ended; its own bar and percentage), redrawn where it stands within the
// terminal's size, also after a resize, and at the end drawn in full. Every
// other text goes above the board as the batch's lines print it: the
// batch's own texts, each instrument's warnings, errors and next steps (and
// with verbose everything else it says) after its serial number. The
// summary comes below the board as the lines print it. Quiet shows no
// progress: it is for the lines. GUI thread only.
class CBatchBoard : public IBatchOutput {
public:
    using Verbosity = ProgramOptions::Verbosity;

    CBatchBoard(std::FILE* out, std::FILE* err, Verbosity verbosity);
    ~CBatchBoard() override;
    CBatchBoard(const CBatchBoard&) = delete;
    CBatchBoard& operator=(const CBatchBoard&) = delete;

    ITerminalOutput& Instrument(const std::string& serialNumber) override;
    void Text(TextKind kind, const std::string& text) override;
    void Summary(const BatchOutcome& outcome) override;
    void Resized() override;

private:
    class CRow;

    // Takes the board away, lets print write its lines, draws it again below.
    void Above(const std::function<void()>& print);
    void Redraw();
    // The board for a terminal height rows high, unless it is drawn so
    // already.
    void Draw(int height);
    // What takes the cursor back to where the board starts and clears from
    // there.
    std::string Back() const;
    void Erase();

    std::FILE* out;
    Verbosity verbosity;
    CBatchLines lines;
    std::vector<std::unique_ptr<CRow>> rows;
    // The lines as last drawn, the cursor at the end of the last.
    std::vector<std::string> drawn;
    bool finished = false;
};
