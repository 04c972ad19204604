#include "TerminalApp.h"

#include "ConsoleEventLoop.h"
#include "DriverCheck.h"
#include "InstrumentList.h"
#include "JsonEvents.h"
#include "ProgramInfo.h"
#include "TerminalDisplay.h"
#include "UpdateDecision.h"
#include "UserTexts.h"
#include "osimage/ImageCheck.h"
#include "usb/streams/USBEventTypes.h"

#include <csignal>
#include <cstring>
#include <vector>

namespace {

std::string Text(const wxString& text)
{
    return text.utf8_string();
}

std::string VersionText(const OsVersion& os)
{
    return Text(CUpdateEngine::FormatVersion(os.version, os.build));
}

// Where two versions are compared the builds always show: the engine's
// format leaves the build out for even versions, and an image refused for
// its build alone would read as older than the same version.
std::string VersionWithBuild(const OsVersion& os)
{
    const std::string build = os.build == kUnknownVersion ? "unknown" : std::to_string(os.build);
    return Text(wxString::Format("v%d.%02d, build ", os.version / 100, os.version % 100)) + build;
}

std::unique_ptr<ITerminalOutput> MakeOutput(const ProgramOptions& options)
{
    if (options.json)
        return std::make_unique<CJsonEvents>(stdout, options.verbosity);
    return std::make_unique<CTerminalDisplay>(stdout, stderr, IsTerminal(stdout), options.verbosity);
}

constexpr const char* kUpdatedText = "Update completed successfully.";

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

}  // namespace

CTerminalApp::CTerminalApp(const ProgramOptions& options)
    : options(options), log(options.logFile), output(MakeOutput(options))
{
}

bool CTerminalApp::OnInit()
{
    // The toolkit's own OnInit is not called: main() has read the command line.
    // A terminal that has gone away must not end an update that runs: its
    // writes fail quietly instead of raising SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH})
        SetSignalHandler(signal, &CTerminalApp::OnSignal);
    Bind(EVT_PORT_ACCESS_DENIED, &CTerminalApp::OnAccessDenied, this);
    Bind(EVT_USB_DEVICE_ERROR, &CTerminalApp::OnDeviceError, this);
    Bind(EVT_USB_PERMISSION_DENIED, &CTerminalApp::OnPermissionDenied, this);
    waitTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnWaitTimeout(); });
    sleepInhibitor.SetWarningSink([this](const std::string& text) { Say("Warning: " + text); });

    RecordSessionStart(log, "terminal");
    Say(Text(UserTexts::Title()));
    if (!log.Problem().empty())
        output->Text(TextKind::Warning, "Warning: " + log.Problem() + "; the update goes on without it.");
    // The terminal cannot ask whether to run the driver installer; it says
    // where to get the driver instead, and carries on.
    if (DriverCheck::InstalledDriverIsOlder(options.systemRoot))
        Say(Text(UserTexts::InstallDriverHint()));
    session =
        std::make_unique<CUpdateSession<CUSBBackend>>(*this, InstrumentFilter(options.transport), options.transport);
    // Said on the power notices' own thread; shown and logged on this one.
    session->GetBackend().SetPowerWarningSink(
        [this](const std::string& text) { CallAfter([this, text] { Say("Warning: " + text); }); });
    const std::string& startError = session->GetBackend().StartError();
    if (!startError.empty()) {
        // No instrument can ever come: say why instead of waiting.
        Say("ERROR: " + startError);
        Finish(kExitFailure, "no-usb", "ERROR: " + startError);
        return true;
    }
    session->Start({*this, &log, [this](int, int to) { output->State(to, EngineStateName(to)); }});
    if (options.verbosity == ProgramOptions::Verbosity::Verbose) {
        session->Port()->SetListener(
            [this](bool sent, const nlohmann::ordered_json& frame) { output->Traffic(sent, frame); });
    }
    // A terminal run has an end: a rebooting instrument gets as long to come
    // back as the first one had to appear, then the run gives up.
    session->Engine()->SetReturnNoticeMs(options.waitSeconds * 1000);
    image = FindEmbeddedImage();
    if (!image) {
        Say(Text(UserTexts::ImageResourceNotFound()));
        Finish(kExitFailure, "failed", Text(UserTexts::NoImageResource()));
        return true;
    }
    if (!session->Engine()->ValidateImage(image->data, image->size)) {
        Finish(kExitFailure, "failed", Text(UserTexts::NoImageResource()));
        return true;
    }
    Say(Text(UserTexts::ConnectRequest()));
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
    session.reset();
    sleepInhibitor.SetSystemSleepAllowed(true);
    return wxAppConsole::OnExit();
}

void CTerminalApp::SetProgress(int percent)
{
    output->Progress(percent);
}

void CTerminalApp::ShowMessage(const wxString& text)
{
    // The engine announces success just before it tells the front end,
    // with a state change between; the result line says it, and last.
    if (Text(text) == kUpdatedText)
        return;
    output->Text(ClassifyText(Text(text)), Text(text));
}

void CTerminalApp::ShowStatus(const wxString& text)
{
    output->Text(ClassifyText(Text(text)), Text(text));
}

void CTerminalApp::ShowImageVersion(const wxString& text)
{
    output->Text(TextKind::Info, "OS to install: " + Text(text));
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
        output->Text(TextKind::Info, "Instrument: " + Text(text));
}

void CTerminalApp::UpdateFinished()
{
    sleepInhibitor.SetSystemSleepAllowed(true);
    Finish(kExitSuccess, "updated", kUpdatedText);
}

void CTerminalApp::UpdateFailed()
{
    // The engine has shown why; what the user needs now is where the whole
    // story is.
    const std::string text =
        log.Path().empty() ? "The update failed." : "The update failed. " + Text(UserTexts::SessionLogLine(log.Path()));
    Finish(kExitFailure, "failed", text);
}

void CTerminalApp::StartUpdate()
{
    if (updateStarted || quitting)
        return;
    if (RefusedSeveralInstruments() || RefusedByVersion())
        return;
    updateStarted = true;
    waitTimer.Stop();
    if (const Dromund::USB::CUSBDeviceInfo* info = session->Port()->GetDeviceInfo()) {
        const std::string path = session->Factory()->GetManager().GetDevicePath(info->GetSlot());
        output->Instrument(InstrumentJson(path, *info), DescribeInstrumentInOneLine(path, *info));
    }
    sleepInhibitor.SetSystemSleepAllowed(false);
    if (!session->Engine()->StartUpdate(image->data, image->size))
        Finish(kExitFailure, "failed", "The update could not start.");
}

// Updating whichever instrument answered first could write the wrong one:
// with several connected, the user has to say which.
bool CTerminalApp::RefusedSeveralInstruments()
{
    if (!options.transport.serialNumber.empty())
        return false;
    Dromund::USB::CUSBMan& manager = session->Factory()->GetManager();
    const Dromund::USB::DeviceFilter filter = InstrumentFilter(options.transport);
    std::vector<uint8_t> slots;
    for (uint8_t slot = 0; slot < Dromund::USB::CFactory::kSlotCount; ++slot) {
        const Dromund::USB::CUSBDeviceInfo* info = manager.GetDeviceInfo(slot);
        if (info != nullptr && manager.HasDevice(slot) && info->Matches(filter))
            slots.push_back(slot);
    }
    if (slots.size() < 2)
        return false;
    for (const uint8_t slot : slots) {
        const std::string path = manager.GetDevicePath(slot);
        const Dromund::USB::CUSBDeviceInfo& info = *manager.GetDeviceInfo(slot);
        std::string block = DescribeInstrument(path, info);
        block.pop_back();
        output->Candidate(InstrumentJson(path, info), block);
        log.Write("found", DescribeInstrumentInOneLine(path, info));
    }
    Finish(kExitChooseInstrument, "several-instruments",
           "ERROR: " + std::to_string(slots.size()) + " instruments are connected; choose one with --serial SERIAL.");
    return true;
}

bool CTerminalApp::RefusedByVersion()
{
    const Kappel::ImageCheckResult check = Kappel::CheckOsImage(image->data, image->size);
    const OsVersion carried{check.version, check.build};
    const auto [version, build] = session->Engine()->GetModeVersion(Kappel::Protocol::Ctrl::ModeOS);
    const OsVersion running{version, build};
    switch (DecideUpdate(running, carried, options.reinstall, options.allowOlder)) {
    case UpdateDecision::Install:
        return false;
    case UpdateDecision::AlreadyUpToDate:
        Finish(kExitSuccess, "up-to-date",
               "Your " + std::string(ProgramInfo::kModelName) + " runs " + VersionText(running) +
                   ", the OS this program carries: already up to date. Nothing was written (--reinstall writes "
                   "it again).");
        return true;
    case UpdateDecision::ImageIsOlder:
        Finish(kExitFailure, "refused-older",
               "ERROR: The OS this program carries (" + VersionWithBuild(carried) + ") is older than the one your " +
                   ProgramInfo::kModelName + " runs (" + VersionWithBuild(running) +
                   "). Nothing was written (--allow-older installs it anyway).");
        return true;
    }
    return false;
}

// The engine has said that the instrument did not come back in time; the
// run ends as a failed update, with its log named.
void CTerminalApp::InstrumentNotBack()
{
    UpdateFailed();
}

void CTerminalApp::OnWaitTimeout()
{
    if (updateStarted || session->Port()->IsOpen())
        return;
    std::string text = Text(UserTexts::NoInstrumentWithin(options.waitSeconds));
    if (!options.transport.serialNumber.empty())
        text = "ERROR: No " + std::string(ProgramInfo::kModelName) + " with serial number " +
               options.transport.serialNumber + " connected within " + std::to_string(options.waitSeconds) +
               " seconds.";
    Finish(kExitFailure, "no-instrument", text);
}

void CTerminalApp::OnAccessDenied(Dromund::Port::CPortUSBEventEx&)
{
    Say(Text(UserTexts::AccessDeniedCaption()));
    Finish(kExitFailure, "access-denied", Text(UserTexts::AccessDeniedMessage()));
}

void CTerminalApp::OnDeviceError(Dromund::USB::CEvent& event)
{
    Say(event.GetText());
}

// No instrument can come while the user may not open it: say what to do and
// stop instead of waiting out --wait.
void CTerminalApp::OnPermissionDenied(Dromund::USB::CEvent& event)
{
    Say(event.GetText());
    Finish(kExitFailure, "access-denied",
           Text(UserTexts::AccessRuleAdvice(DriverCheck::InstallRuleCommand(options.systemRoot))));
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
    log.Write("signal", SignalName(signal));
    const CUpdateEngine* engine = session ? session->Engine() : nullptr;
    if (engine && engine->IsBusy() && !interruptPending) {
        interruptPending = true;
        output->Text(TextKind::Warning,
                     "Update is in progress. " +
                         std::string(signal == SIGINT ? "Press Ctrl-C" : "Send " + SignalName(signal)) +
                         " again to quit.");
        return;
    }
    std::string text = "Interrupted.";
    if (updateStarted && !log.Path().empty())
        text = "Interrupted during the update. " + Text(UserTexts::SessionLogLine(log.Path()));
    Finish(kExitSignalBase + signal, "interrupted", text);
}

void CTerminalApp::Say(const std::string& text)
{
    RecordText(log, text);
    output->Text(ClassifyText(text), text);
}

void CTerminalApp::Finish(int code, const std::string& outcome, const std::string& text)
{
    if (quitting)
        return;
    quitting = true;
    exitCode = code;
    waitTimer.Stop();
    RecordSessionResult(log, text, code);
    output->Result({code, outcome, text, log.Path()});
    // Also from OnInit, before the loop runs: the loop ends once it starts.
    CallAfter([this] { ExitMainLoop(); });
}
