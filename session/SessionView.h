#pragma once

#include "SessionOutcome.h"
#include "engine/UpdateObserver.h"

#include <nlohmann/json.hpp>

#include <string>

// A front end over an update session: the window, the terminal. It shows
// what the session reports and asks the user what only the user can answer;
// it decides nothing the session decides. Everything the engine reports
// reaches it through IUpdateReport, the session's own texts too (the title,
// the connect request, warnings, hints), each with its kind. GUI thread only.
class ISessionView : public IUpdateReport {
public:
    // A frame sent to or received from the instrument, decoded; only when
    // the session was asked to trace them.
    virtual void Traffic(bool sent, const nlohmann::ordered_json& frame) = 0;
    // The instrument an unattended session takes, once it has told its
    // versions and before the session decides whether to write it (as
    // --list --json shows it, and in one line).
    virtual void InstrumentChosen(const nlohmann::ordered_json& identity, const std::string& description) = 0;
    // One of several instruments connected when none was chosen, before the
    // outcome that says so; description may span several lines.
    virtual void Candidate(const nlohmann::ordered_json& identity, const std::string& description) = 0;
    // An interactive session's instrument is held by another program; the
    // session waits for it to be plugged in again.
    virtual void InstrumentInUse() = 0;
    // An interactive session's instrument may not be opened by this user;
    // text names the device. The session waits.
    virtual void PermissionDenied(const std::string& text) = 0;
    // The instruments connected have changed, or the one the session works
    // with: its serial number (empty while it has none), and how many
    // instruments are connected, counting the one it updates while that one
    // restarts.
    virtual void InstrumentsConnected(const std::string& serialNumber, size_t count) = 0;
    // How the session, or in an interactive one an update, ended. An
    // unattended session says nothing after it.
    virtual void SessionEnded(const SessionOutcome& outcome) = 0;
};
