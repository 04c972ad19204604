#pragma once

#include "app/ProgramOptions.h"
#include "app/terminal/BatchOutput.h"
#include "app/terminal/TerminalOutput.h"
#include "app/terminal/TerminalView.h"
#include "session/UpdateBatch.h"
#include "session/UpdateSession.h"

#include <wx/app.h>

#include <memory>
#include <string>
#include <vector>

// The terminal front end: a view over an unattended update session, which
// starts the update as soon as the instrument allows it unless the update
// decision refuses, and ends the process with the outcome's exit code: 0
// after a verified update or when there was nothing to do; 1 when the update
// failed or was refused, the instrument is held by another program or may
// not be opened, none connected in time or it did not come back in that
// time after a reboot; 2 when several are connected; 128 + the signal when
// interrupted. With --all a view over a batch of every instrument connected
// instead, ending with the batch's exit code. GUI thread only (the thread of
// the console event loop).
class CTerminalApp : public wxAppConsole, private IBatchView {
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
    // Into the session's log, or every running one of the batch's.
    void Record(const std::string& kind, const std::string& text);
    void End(int code);

    ISessionView& InstrumentView(const std::string& serialNumber, const std::string& path) override;
    void BatchText(TextKind kind, const std::string& text) override;
    void BatchEnded(const BatchOutcome& outcome) override;

    ProgramOptions options;
    // One instrument.
    std::unique_ptr<ITerminalOutput> output;
    std::unique_ptr<CTerminalView> view;
    std::unique_ptr<CUpdateSession> session;
    // Every instrument (--all).
    std::unique_ptr<IBatchOutput> batchOutput;
    std::vector<std::unique_ptr<CTerminalView>> instrumentViews;
    std::unique_ptr<CUpdateBatch> batch;
    bool interruptPending = false;
    int exitCode = 0;
};
