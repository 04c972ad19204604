#include "TerminalApp.h"

#include "BatchBoard.h"
#include "BatchJson.h"
#include "BatchLines.h"
#include "ConsoleEventLoop.h"
#include "JsonEvents.h"
#include "TerminalDisplay.h"
#include "session/SessionRecorder.h"

#include <csignal>

namespace {

std::unique_ptr<ITerminalOutput> MakeOutput(const ProgramOptions& options)
{
    if (options.json)
        return std::make_unique<CJsonEvents>(stdout, options.verbosity);
    return std::make_unique<CTerminalDisplay>(stdout, stderr, CanRedrawInPlace(stdout), options.verbosity);
}

std::unique_ptr<IBatchOutput> MakeBatchOutput(const ProgramOptions& options)
{
    if (options.json)
        return std::make_unique<CBatchJson>(stdout, options.verbosity);
    // Quiet leaves out progress, which is all a board would add.
    if (CanRedrawInPlace(stdout) && options.verbosity != ProgramOptions::Verbosity::Quiet)
        return std::make_unique<CBatchBoard>(stdout, stderr, options.verbosity);
    return std::make_unique<CBatchLines>(stdout, stderr, options.verbosity);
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
    settings.commandLine = options.commandLine;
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

CTerminalApp::CTerminalApp(const ProgramOptions& options) : options(options) {}

bool CTerminalApp::OnInit()
{
    // The toolkit's own OnInit is not called: main() has read the command line.
    // A terminal that has gone away must not end an update that runs: its
    // writes fail quietly instead of raising SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH})
        SetSignalHandler(signal, &CTerminalApp::OnSignal);
    if (options.all) {
        batchOutput = MakeBatchOutput(options);
        IBatchView& batchView = *this;
        batch = std::make_unique<CUpdateBatch>(batchView, TerminalSettings(options),
                                               std::make_unique<CUSBBackend>(options.transport));
        batch->Start();
        return true;
    }
    output = MakeOutput(options);
    view = std::make_unique<CTerminalView>(*output, [this](const SessionOutcome& outcome) { End(outcome.exitCode); });
    session = std::make_unique<CUpdateSession>(*view, TerminalSettings(options),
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
    batch.reset();
    return wxAppConsole::OnExit();
}

ISessionView& CTerminalApp::InstrumentView(const std::string& serialNumber, const std::string&)
{
    instrumentViews.push_back(
        std::make_unique<CTerminalView>(batchOutput->Instrument(serialNumber), [](const SessionOutcome&) {}));
    return *instrumentViews.back();
}

void CTerminalApp::BatchText(TextKind kind, const std::string& text)
{
    batchOutput->Text(kind, text);
}

void CTerminalApp::BatchEnded(const BatchOutcome& outcome)
{
    batchOutput->Summary(outcome);
    End(outcome.exitCode);
}

void CTerminalApp::End(int code)
{
    exitCode = code;
    // Also from OnInit, before the loop runs: the loop ends once it starts.
    CallAfter([this] { ExitMainLoop(); });
}

void CTerminalApp::OnSignal(int signal)
{
    // Called from the event loop, not from the signal itself.
    auto* application = dynamic_cast<CTerminalApp*>(wxAppConsole::GetInstance());
    if (application == nullptr)
        return;
    if (signal != SIGWINCH)
        application->OnInterrupt(signal);
    else if (application->batchOutput)
        application->batchOutput->Resized();
    else if (application->output)
        application->output->Resized();
}

// Stopping in the middle of an erase or a transfer leaves the instrument
// without an OS, so the first interruption only warns, whatever sent it (a
// closed terminal, a service manager, the user); a second one ends it, and
// with several instruments ends every one.
void CTerminalApp::OnInterrupt(int signal)
{
    const bool running = session ? !session->HasEnded() : batch && !batch->HasEnded();
    if (!running)
        return;
    Record("signal", SignalName(signal));
    const bool updating = session ? session->IsUpdating() : batch->IsUpdating();
    if (updating && !interruptPending) {
        interruptPending = true;
        const std::string warning = std::string(batch ? "Updates are in progress. " : "Update is in progress. ") +
                                    (signal == SIGINT ? "Press Ctrl-C" : "Send " + SignalName(signal)) +
                                    " again to quit.";
        Record("warning", warning);
        if (batch)
            batchOutput->Text(TextKind::Warning, warning);
        else
            output->Text(TextKind::Warning, warning);
        return;
    }
    if (session)
        session->Interrupt(signal);
    else
        batch->Interrupt(signal);
}

void CTerminalApp::Record(const std::string& kind, const std::string& text)
{
    if (session)
        session->Log().Write(kind, text);
    else
        batch->Record(kind, text);
}
