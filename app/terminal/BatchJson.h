#pragma once

#include "BatchOutput.h"
#include "JsonEvents.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

// A batch as JSON lines (--all --json): the stream's start and the batch's
// own texts, then every instrument's events, each naming its serial number
// and ending with its own result, and last the summary result. GUI thread
// only.
class CBatchJson : public IBatchOutput {
public:
    using Verbosity = ProgramOptions::Verbosity;

    CBatchJson(std::FILE* out, Verbosity verbosity);

    ITerminalOutput& Instrument(const std::string& serialNumber) override;
    void Text(TextKind kind, const std::string& text) override;
    void Summary(const BatchOutcome& outcome) override;

private:
    std::FILE* out;
    Verbosity verbosity;
    CJsonEvents own;
    std::map<std::string, std::unique_ptr<CJsonEvents>> instruments;
};
