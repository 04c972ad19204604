#pragma once

#include "BatchOutput.h"
#include "TerminalDisplay.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

// A batch as lines, for a file, a pipe or a dumb terminal: each
// instrument's lines as one update's, each starting with its serial number,
// progress in steps of ten; then the summary table on standard output and
// the summary line (on standard error unless every instrument is up to
// date). GUI thread only.
class CBatchLines : public IBatchOutput {
public:
    using Verbosity = ProgramOptions::Verbosity;

    CBatchLines(std::FILE* out, std::FILE* err, Verbosity verbosity);

    ITerminalOutput& Instrument(const std::string& serialNumber) override;
    void Text(TextKind kind, const std::string& text) override;
    void Summary(const BatchOutcome& outcome) override;

private:
    std::FILE* out;
    std::FILE* err;
    Verbosity verbosity;
    CTerminalDisplay own;
    std::map<std::string, std::unique_ptr<CTerminalDisplay>> instruments;
};
