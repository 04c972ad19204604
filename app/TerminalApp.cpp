#include "TerminalApp.h"

#include "ConsoleEventLoop.h"
#include "DriverCheck.h"
#include "UserTexts.h"
#include "usb/USBEventTypes.h"

#include <csignal>

namespace {

std::string Text(const wxString& text)
{
    return text.utf8_string();
}

}  // namespace

CTerminalApp::CTerminalApp(const ProgramOptions& options)
    : options(options), display(stdout, IsTerminal(stdout))
{
}

bool CTerminalApp::OnInit()
{
    // The toolkit's own OnInit is not called: main() has read the command line.
    SetSignalHandler(SIGINT, &CTerminalApp::OnInterruptSignal);
    Bind(EVT_PORT_ACCESS_DENIED, &CTerminalApp::OnAccessDenied, this);
    Bind(EVT_USB_DEVICE_ERROR, &CTerminalApp::OnDeviceError, this);
    Bind(EVT_USB_PERMISSION_DENIED, &CTerminalApp::OnPermissionDenied, this);
    waitTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnWaitTimeout(); });

    display.Line(Text(UserTexts::Title()));
    // The terminal cannot ask whether to run the driver installer; it says
    // where to get the driver instead, and carries on.
    if (DriverCheck::InstalledDriverIsOlder(options.systemRoot))
        display.Line(Text(UserTexts::InstallDriverHint()));
    usbBackend = std::make_unique<CUSBBackend>(options.transport);
    if (!usbBackend->StartError().empty()) {
        // No instrument can ever come: say why instead of waiting.
        display.Line(usbBackend->StartError());
        Quit(kExitFailure);
        return true;
    }
    factory = std::make_unique<Dromund::USB::CFactory>(this, -1, usbBackend->Host(), usbBackend->Power());
    port = std::make_unique<Dromund::Port::CPortUSB>(factory.get(), InstrumentFilter(), this, false);
    engine = std::make_unique<CUpdateEngine>(this, port.get());
    // A terminal run has an end: a rebooting instrument gets as long to come
    // back as the first one had to appear, then the run gives up.
    engine->SetReturnNoticeMs(options.waitSeconds * 1000);
    image = FindEmbeddedImage();
    if (!image) {
        display.Line(Text(UserTexts::ImageResourceNotFound()));
        Quit(kExitFailure);
        return true;
    }
    if (!engine->ValidateImage(image->data, image->size)) {
        display.Line(Text(UserTexts::NoImageResource()));
        Quit(kExitFailure);
        return true;
    }
    display.Line(Text(UserTexts::ConnectRequest()));
    waitTimer.StartOnce(options.waitSeconds * 1000);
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
    waitTimer.Stop();
    engine.reset();
    port.reset();
    factory.reset();
    usbBackend.reset();
    sleepInhibitor.SetSystemSleepAllowed(true);
    display.Finish();
    return wxAppConsole::OnExit();
}

void CTerminalApp::SetProgress(int percent)
{
    display.Progress(percent);
}

void CTerminalApp::ShowMessage(const wxString& text)
{
    display.Line(Text(text));
}

void CTerminalApp::ShowStatus(const wxString& text)
{
    display.Line(Text(text));
}

void CTerminalApp::ShowImageVersion(const wxString& text)
{
    display.Line("OS to install: " + Text(text));
}

void CTerminalApp::EnableUpdate(bool enable)
{
    // Started after the engine's handler has returned, as a button press
    // would be.
    if (enable && !updateStarted && !quitting)
        CallAfter(&CTerminalApp::StartUpdate);
}

void CTerminalApp::ShowVersionSummary(const wxString& text)
{
    if (!text.empty())
        display.Line("Instrument: " + Text(text));
}

void CTerminalApp::UpdateFinished()
{
    sleepInhibitor.SetSystemSleepAllowed(true);
    Quit(kExitSuccess);
}

void CTerminalApp::StartUpdate()
{
    if (updateStarted || quitting)
        return;
    updateStarted = true;
    waitTimer.Stop();
    sleepInhibitor.SetSystemSleepAllowed(false);
    if (!engine->StartUpdate(image->data, image->size))
        Quit(kExitFailure);
}

void CTerminalApp::UpdateFailed()
{
    if (quitting)
        return;
    display.Line("The update failed.");
    Quit(kExitFailure);
}

void CTerminalApp::InstrumentNotBack()
{
    Quit(kExitFailure);
}

void CTerminalApp::OnWaitTimeout()
{
    if (updateStarted || port->IsOpen())
        return;
    display.Line(Text(UserTexts::NoInstrumentWithin(options.waitSeconds)));
    Quit(kExitFailure);
}

void CTerminalApp::OnAccessDenied(Dromund::Port::CPortUSBEventEx&)
{
    display.Line(Text(UserTexts::AccessDeniedCaption()));
    display.Line(Text(UserTexts::AccessDeniedMessage()));
    Quit(kExitFailure);
}

void CTerminalApp::OnDeviceError(Dromund::USB::CEvent& event)
{
    display.Line(event.GetText());
}

// No instrument can come while the user may not open it: say what to do and
// stop instead of waiting out --wait.
void CTerminalApp::OnPermissionDenied(Dromund::USB::CEvent& event)
{
    display.Line(event.GetText());
    display.Line(Text(UserTexts::AccessRuleAdvice(DriverCheck::InstallRuleCommand(options.systemRoot))));
    Quit(kExitFailure);
}

void CTerminalApp::OnInterruptSignal(int)
{
    // Called from the event loop, not from the signal itself.
    if (auto* application = dynamic_cast<CTerminalApp*>(wxAppConsole::GetInstance()))
        application->OnInterrupt();
}

void CTerminalApp::OnInterrupt()
{
    if (engine && engine->IsBusy() && !interruptPending) {
        interruptPending = true;
        display.Line("Update is in progress. Press Ctrl-C again to quit.");
        return;
    }
    display.Line("Interrupted.");
    Quit(kExitInterrupted);
}

void CTerminalApp::Quit(int code)
{
    if (quitting)
        return;
    quitting = true;
    exitCode = code;
    waitTimer.Stop();
    // Also from OnInit, before the loop runs: the loop ends once it starts.
    CallAfter([this] { ExitMainLoop(); });
}
