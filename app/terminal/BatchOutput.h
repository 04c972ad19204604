#pragma once

#include "TerminalOutput.h"
#include "session/UpdateBatch.h"

#include <string>

// What the terminal shows of instruments updated together (--all): an
// output for each instrument's session, the batch's own texts, and the
// summary that comes last. GUI thread only.
class IBatchOutput {
public:
    // The output of the instrument's session; it lives as long as this.
    virtual ITerminalOutput& Instrument(const std::string& serialNumber) = 0;
    virtual void Text(TextKind kind, const std::string& text) = 0;
    // The last thing shown.
    virtual void Summary(const BatchOutcome& outcome) = 0;
    // The terminal's size changed.
    virtual void Resized() {}
    virtual ~IBatchOutput() = default;
};
