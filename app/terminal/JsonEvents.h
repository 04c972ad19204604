#pragma once

#include "TerminalOutput.h"
#include "app/ProgramOptions.h"

#include <cstdio>

// The terminal front end for scripts (--json): one JSON object per line on
// standard output for each event, each with "time" and "event", the first
// one telling the schema's and the program's version:
//   {"event":"start","schemaVersion":1,"program":"tessaly-os-update","version":...}
//   {"event":"text","kind":"info"|"warning"|"error","role":ROLE,"text":...}
//       ROLE: "progress", "status", "warning" (asks for an action), "notice"
//       (kind "warning" too), "error", "next-step"
//   {"event":"progress","percent":N}
//   {"event":"state","state":N,"name":...}
//   {"event":"instrument", the fields of --list --json}   (also when quiet
//                          for each of several, before the error to choose one)
//   {"event":"sent"|"received","frame":{...}}   (--verbose only)
//   {"event":"result","exitCode":N,"outcome":...,"text":...,"log":PATH|null,"logIncomplete":B,
//    "reason":...|null,"nextStep":...|null,"error":{...}|null,
//    "instrument":{...}|null,"versionBefore":{...}|null,"versionAfter":{...}|null,
//    "image":{...}|null}
// Quiet leaves out progress, states and information. Nothing follows the
// result. The schema is the package's tessaly-os-update.schema.json
// (terminal/schema/). GUI thread only.
class CJsonEvents : public ITerminalOutput {
public:
    using Verbosity = ProgramOptions::Verbosity;

    CJsonEvents(std::FILE* out, Verbosity verbosity);

    void Text(TextKind kind, const std::string& text) override;
    void Progress(int percent) override;
    void State(int state, const std::string& name) override;
    void Traffic(bool sent, const nlohmann::ordered_json& frame) override;
    void Instrument(const nlohmann::ordered_json& identity, const std::string& description) override;
    void Candidate(const nlohmann::ordered_json& identity, const std::string& description) override;
    void Result(const SessionOutcome& outcome) override;
    // The result of a command line the program refused: outcome
    // "usage-error", exit code 2.
    void UsageError(const std::string& text, const std::string& nextStep);

    static constexpr int kExitUsage = 2;

private:
    void Emit(const char* event, const nlohmann::ordered_json& fields);

    std::FILE* out;
    Verbosity verbosity;
    int percent = -1;
    bool finished = false;
};
