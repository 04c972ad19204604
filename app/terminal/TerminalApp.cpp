#include "TerminalApp.h"

#include "ConsoleEventLoop.h"
#include "JsonEvents.h"
#include "TerminalDisplay.h"
#include "session/SessionRecorder.h"

#include <csignal>

namespace {

std::string Text(const wxString& text)
{
    return text.utf8_string();
}

std::unique_ptr<ITerminalOutput> MakeOutput(const ProgramOptions& options)
{
    if (options.json)
        return std::make_unique<CJsonEvents>(stdout, options.verbosity);
    return std::make_unique<CTerminalDisplay>(stdout, stderr, CanRedrawInPlace(stdout), options.verbosity);
}

std::string SignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "Ctrl-C";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "the signal";
    }
}

SessionSettings TerminalSettings(const ProgramOptions& options)
{
    SessionSettings settings;
    settings.transport = options.transport;
    settings.systemRoot = options.systemRoot;
    settings.logFile = options.logFile;
    settings.frontEnd = "terminal";
    settings.unattended = true;
    settings.waitSeconds = options.waitSeconds;
    // A terminal run has an end: a rebooting instrument gets its own bound
    // (by default what the window gives it), then the run gives up.
    settings.returnNoticeMs = options.rebootWaitSeconds * 1000;
    settings.reinstall = options.reinstall;
    settings.allowOlder = options.allowOlder;
    settings.traceFrames = options.verbosity == ProgramOptions::Verbosity::Verbose;
    return settings;
}

}  // namespace

CTerminalApp::CTerminalApp(const ProgramOptions& options) : options(options), output(MakeOutput(options)) {}

bool CTerminalApp::OnInit()
{
    // The toolkit's own OnInit is not called: main() has read the command line.
    // A terminal that has gone away must not end an update that runs: its
    // writes fail quietly instead of raising SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH})
        SetSignalHandler(signal, &CTerminalApp::OnSignal);
    ISessionView& view = *this;
    session = std::make_unique<CUpdateSession>(view, TerminalSettings(options),
                                               std::make_unique<CUSBBackend>(options.transport));
    session->Start();
    return true;
}

wxAppTraits* CTerminalApp::CreateTraits()
{
    return new CConsoleAppTraits;
}

int CTerminalApp::OnRun()
{
    wxAppConsole::OnRun();
    return exitCode;
}

int CTerminalApp::OnExit()
{
    session.reset();
    return wxAppConsole::OnExit();
}

void CTerminalApp::SetProgress(int percent)
{
    output->Progress(percent);
}

void CTerminalApp::ShowMessage(TextKind kind, const wxString& text)
{
    // The result line says it, and last.
    if (kind != TextKind::Verdict)
        output->Text(kind, Text(text));
}

void CTerminalApp::ShowStatus(TextKind kind, const wxString& text)
{
    ShowMessage(kind, text);
}

void CTerminalApp::ShowImageVersion(const wxString& text)
{
    output->Text(TextKind::Status, "OS to install: " + Text(text));
}

void CTerminalApp::EnableUpdate(bool) {}

void CTerminalApp::ShowVersionSummary(const wxString& text)
{
    if (!text.empty())
        output->Text(TextKind::Status, "Instrument: " + Text(text));
}

void CTerminalApp::StateChanged(int, int to)
{
    output->State(to, EngineStateName(to));
}

void CTerminalApp::Traffic(bool sent, const nlohmann::ordered_json& frame)
{
    output->Traffic(sent, frame);
}

void CTerminalApp::InstrumentChosen(const nlohmann::ordered_json& identity, const std::string& description)
{
    output->Instrument(identity, description);
}

void CTerminalApp::Candidate(const nlohmann::ordered_json& identity, const std::string& description)
{
    output->Candidate(identity, description);
}

// An unattended session ends on these itself.
void CTerminalApp::InstrumentInUse() {}
void CTerminalApp::PermissionDenied(const std::string&) {}

void CTerminalApp::SessionEnded(const SessionOutcome& outcome)
{
    exitCode = outcome.exitCode;
    output->Result(outcome);
    // Also from OnInit, before the loop runs: the loop ends once it starts.
    CallAfter([this] { ExitMainLoop(); });
}

void CTerminalApp::OnSignal(int signal)
{
    // Called from the event loop, not from the signal itself.
    auto* application = dynamic_cast<CTerminalApp*>(wxAppConsole::GetInstance());
    if (application == nullptr)
        return;
    if (signal == SIGWINCH)
        application->output->Resized();
    else
        application->OnInterrupt(signal);
}

// Stopping in the middle of an erase or a transfer leaves the instrument
// without an OS, so the first interruption only warns, whatever sent it (a
// closed terminal, a service manager, the user); a second one ends it.
void CTerminalApp::OnInterrupt(int signal)
{
    if (!session || session->HasEnded())
        return;
    session->Log().Write("signal", SignalName(signal));
    if (session->IsUpdating() && !interruptPending) {
        interruptPending = true;
        const std::string warning = "Update is in progress. " +
                                    std::string(signal == SIGINT ? "Press Ctrl-C" : "Send " + SignalName(signal)) +
                                    " again to quit.";
        RecordText(session->Log(), TextKind::Warning, warning);
        output->Text(TextKind::Warning, warning);
        return;
    }
    session->Interrupt(signal);
}
