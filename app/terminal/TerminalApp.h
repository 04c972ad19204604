#pragma once

#include "app/ProgramOptions.h"
#include "app/terminal/TerminalOutput.h"
#include "session/SessionView.h"
#include "session/UpdateSession.h"

#include <wx/app.h>

#include <memory>

// The terminal front end: a view over an unattended update session, which
// starts the update as soon as the instrument allows it unless the update
// decision refuses, and ends the process with the outcome's exit code: 0
// after a verified update or when there was nothing to do; 1 when the update
// failed or was refused, the instrument is held by another program or may
// not be opened, none connected in time or it did not come back in that
// time after a reboot; 2 when several are connected; 128 + the signal when
// interrupted. GUI thread only (the thread of the console event loop).
class CTerminalApp : public wxAppConsole, private ISessionView {
public:
    explicit CTerminalApp(const ProgramOptions& options);

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

protected:
    wxAppTraits* CreateTraits() override;

private:
    static void OnSignal(int signal);
    void OnInterrupt(int signal);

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
    void InstrumentInUse() override;
    void PermissionDenied(const std::string& text) override;
    void SessionEnded(const SessionOutcome& outcome) override;

    ProgramOptions options;
    std::unique_ptr<ITerminalOutput> output;
    std::unique_ptr<CUpdateSession> session;
    bool interruptPending = false;
    int exitCode = 0;
};
