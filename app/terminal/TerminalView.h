#pragma once

#include "TerminalOutput.h"
#include "session/SessionView.h"

#include <functional>

// One unattended session as the terminal shows it: what the session reports
// goes to an output (text or JSON), and its end to `ended` after the output
// has shown it. GUI thread only.
class CTerminalView : public ISessionView {
public:
    using Ended = std::function<void(const SessionOutcome& outcome)>;

    CTerminalView(ITerminalOutput& output, Ended ended);

    void SetProgress(int percent) override;
    void ShowMessage(TextKind kind, const wxString& text) override;
    void ShowStatus(TextKind kind, const wxString& text) override;
    void ShowImageVersion(const wxString& text) override;
    void EnableUpdate(bool enable) override;
    void ShowVersionSummary(const wxString& text) override;
    void StateChanged(int from, int to) override;
    void Traffic(bool sent, const nlohmann::ordered_json& frame) override;
    void InstrumentChosen(const nlohmann::ordered_json& identity, const std::string& description) override;
    void Candidate(const nlohmann::ordered_json& identity, const std::string& description) override;
    // An unattended session ends on these itself.
    void InstrumentInUse() override {}
    void PermissionDenied(const std::string&) override {}
    // The instrument is named where it is chosen.
    void InstrumentsConnected(const std::string&, size_t) override {}
    void SessionEnded(const SessionOutcome& outcome) override;

private:
    ITerminalOutput& output;
    Ended ended;
};
