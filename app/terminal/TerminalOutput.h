#pragma once

#include "engine/UpdateObserver.h"
#include "session/SessionOutcome.h"

#include <nlohmann/json.hpp>

#include <string>

// What the terminal front end tells its user, event by event; one
// implementation prints text for people, one JSON lines for scripts.
// GUI thread only.
class ITerminalOutput {
public:
    virtual void Text(TextKind kind, const std::string& text) = 0;
    virtual void Progress(int percent) = 0;
    // name: the state's name alone, without its number.
    virtual void State(int state, const std::string& name) = 0;
    // A frame sent to or received from the instrument, decoded.
    virtual void Traffic(bool sent, const nlohmann::ordered_json& frame) = 0;
    // The instrument the update is for.
    virtual void Instrument(const nlohmann::ordered_json& identity, const std::string& description) = 0;
    // One of several instruments connected, when the user has to choose:
    // part of the error that follows, so shown also when quiet. description
    // may span several lines.
    virtual void Candidate(const nlohmann::ordered_json& identity, const std::string& description) = 0;
    // The last thing shown: the failure's reason and next step where the
    // texts before did not say them, then the result line; everything after
    // it is dropped.
    virtual void Result(const SessionOutcome& outcome) = 0;
    // The terminal's size changed.
    virtual void Resized() {}
    virtual ~ITerminalOutput() = default;
};
