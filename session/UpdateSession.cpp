#include "UpdateSession.h"

#include "EmbeddedImage.h"
#include "InstrumentIdentity.h"
#include "ProgramInfo.h"
#include "UserTexts.h"
#include "VersionText.h"
#include "osimage/ImageCheck.h"
#include "protocol/ctrl/InstrumentMode.h"
#include "usb/streams/USBEventTypes.h"

#include <algorithm>

namespace {

using Kind = SessionOutcome::Kind;

std::string Text(const wxString& text)
{
    return text.utf8_string();
}

}  // namespace

CUpdateSession::CUpdateSession(ISessionView& view, SessionSettings settings, std::unique_ptr<ISessionBackend> backend,
                               wxEvtHandler* next)
    : view(view),
      settings(std::move(settings)),
      log(this->settings.logFile),
      ownBackend(std::move(backend)),
      backend(ownBackend.get()),
      ownSleepLock(std::make_unique<CSleepLock>()),
      sleepLock(ownSleepLock.get())
{
    Connect();
    SetNextHandler(next);
    sleepLock->Inhibitor().SetWarningSink(
        [this](const std::string& text) { Say(TextKind::Notice, "Warning: " + text); });
    // Said on the power notices' own thread; shown and logged on this one.
    this->backend->SetPowerWarningSink(
        [this](const std::string& text) { CallAfter([this, text] { Say(TextKind::Notice, "Warning: " + text); }); });
}

CUpdateSession::CUpdateSession(ISessionView& view, SessionSettings settings, ISessionBackend& backend,
                               Dromund::USB::CFactory& factory, CSleepLock& sleepLock)
    : view(view),
      settings(std::move(settings)),
      log(this->settings.logFile, this->settings.transport.serialNumber),
      backend(&backend),
      sleepLock(&sleepLock),
      sharedFactory(&factory)
{
    Connect();
}

void CUpdateSession::Connect()
{
    Bind(EVT_PORT_ACCESS_DENIED, &CUpdateSession::OnAccessDenied, this);
    Bind(EVT_USB_DEVICE_ERROR, &CUpdateSession::OnDeviceError, this);
    Bind(EVT_USB_PERMISSION_DENIED, &CUpdateSession::OnPermissionDenied, this);
    Bind(EVT_USB_DEVICE_NOT_IDENTIFIED, &CUpdateSession::OnDeviceNotIdentified, this);
    waitTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnWaitTimeout(); });
    // Told once the manager and the port have taken the change in.
    const auto tellInstruments = [this](wxEvent& event) {
        event.Skip();
        CallAfter(&CUpdateSession::TellInstruments);
    };
    Bind(EVT_USB_DEVICE_ADDED, tellInstruments);
    Bind(EVT_USB_DEVICE_REMOVED, tellInstruments);
    Bind(EVT_PORT_OPENED, tellInstruments);
    Bind(EVT_PORT_CLOSED, tellInstruments);
}

// The engine goes before the port lets go of the instrument, so that nothing
// is told after the session's end.
CUpdateSession::~CUpdateSession()
{
    waitTimer.Stop();
    chain.reset();
    ownFactory.reset();
    sleepLock->Hold(this, false);
}

void CUpdateSession::Start()
{
    RecordSessionStart(log, settings.frontEnd, settings.commandLine);
    // One of several: the batch says these once for all.
    const bool alone = sharedFactory == nullptr;
    if (settings.unattended && alone)
        Say(TextKind::Status, Text(UserTexts::Title()));
    log.SetProblemSink(
        [this](const std::string& problem) { Say(TextKind::Warning, Text(UserTexts::SessionLogWarning(problem))); });
    const std::string startError = backend->StartError();
    if (!startError.empty()) {
        // No instrument can ever come: an unattended session says why and
        // ends; a window keeps asking, and the reason goes where whoever
        // started it can see it.
        if (settings.unattended) {
            Say(TextKind::Error, "ERROR: " + startError);
            SessionOutcome outcome = MakeOutcome(Kind::NoUSB, NothingUpdatedText());
            outcome.reason = "ERROR: " + startError;
            outcome.reasonShown = true;
            outcome.nextStep = "Check that this computer's USB can be used by this user, then run the program again.";
            End(outcome);
            return;
        }
        Say(TextKind::Warning, startError);
    }
    if (const std::string warning = backend->HotplugWarning(); alone && !warning.empty())
        Say(TextKind::Notice, "Warning: " + warning);
    Resume();
}

void CUpdateSession::Resume()
{
    if (ended)
        return;
    BuildChain();
    if (settings.image) {
        imageData = settings.image->data();
        imageSize = static_cast<uint32_t>(settings.image->size());
    } else if (const auto image = FindEmbeddedImage()) {
        imageData = image->data;
        imageSize = image->size;
    } else {
        Say(TextKind::Error, Text(UserTexts::ImageResourceNotFound()));
    }
    const bool valid = imageData != nullptr && chain->engine.ValidateImage(imageData, imageSize);
    if (!valid) {
        SessionOutcome outcome = MakeOutcome(Kind::NoImage, NothingUpdatedText());
        outcome.reason = Text(UserTexts::NoImageResource());
        outcome.reasonShown = true;
        outcome.nextStep = Text(UserTexts::ContactSupport());
        outcome.nextStepShown = true;
        if (settings.unattended) {
            End(outcome);
            return;
        }
        Say(TextKind::Error, outcome.reason);
        return;
    }
    const Kappel::ImageCheckResult check = Kappel::CheckOsImage(imageData, imageSize);
    imageVersion = OsVersion{check.version, check.build};
    if (sharedFactory == nullptr)
        Say(TextKind::Status, Text(UserTexts::ConnectRequest()));
    if (settings.unattended && !updateStarted)
        waitTimer.StartOnce(settings.waitSeconds * 1000);
}

void CUpdateSession::BuildChain()
{
    Suspend();
    IUpdateObserver& observer = *this;
    Dromund::USB::CFactory* factory = sharedFactory;
    if (factory == nullptr)
        factory = &ownFactory.emplace(this, -1, backend->Host(), backend->Power());
    chain.emplace(*factory, *this, InstrumentFilter(settings.transport), observer, log);
    chain->engine.SetReturnNoticeMs(settings.returnNoticeMs);
    if (settings.traceFrames)
        chain->port.SetListener([this](bool sent, const nlohmann::ordered_json& frame) { view.Traffic(sent, frame); });
}

void CUpdateSession::Suspend()
{
    if (chain && chain->port.IsOpen())
        chain->port.Close();
    chain.reset();
    ownFactory.reset();
}

void CUpdateSession::FollowInstrument(bool updating)
{
    if (!chain)
        return;
    std::string serialNumber = settings.transport.serialNumber;
    if (const Dromund::USB::CUSBDeviceInfo* info = chain->port.GetDeviceInfo(); updating && info != nullptr)
        serialNumber = info->GetSerialNumber();
    chain->port.FollowSerialNumber(serialNumber);
}

bool CUpdateSession::StartUpdate()
{
    if (!chain || ended)
        return false;
    updateFailed = false;
    sleepLock->Hold(this, true);
    FollowInstrument(true);
    // A refusal is explained by the engine itself; nothing runs then that
    // needs the system awake.
    if (!chain->engine.StartUpdate(imageData, imageSize)) {
        sleepLock->Hold(this, false);
        FollowInstrument(false);
        return false;
    }
    updateStarted = true;
    updateUnderWay = true;
    return true;
}

UpdateDecision CUpdateSession::Decision() const
{
    const CUpdateEngine* engine = Engine();
    if (!engine || !imageVersion)
        return UpdateDecision::Install;
    const auto [version, build] = engine->GetModeVersion(Kappel::Protocol::Ctrl::ModeOS);
    return DecideUpdate({version, build}, *imageVersion, settings.reinstall, settings.allowOlder);
}

bool CUpdateSession::IsUpdating() const
{
    const CUpdateEngine* engine = Engine();
    return engine && engine->IsBusy() && !updateFailed && !ended;
}

bool CUpdateSession::InstalledDriverIsOlder(DriverCheck::Log driverLog) const
{
    return DriverCheck::InstalledDriverIsOlder(settings.systemRoot, driverLog);
}

std::string CUpdateSession::InstallRuleCommand() const
{
    return DriverCheck::InstallRuleCommand(settings.systemRoot);
}

void CUpdateSession::Interrupt(int signal)
{
    if (ended)
        return;
    const bool updating = IsUpdating();
    std::string text = "Interrupted.";
    if (updateStarted && !log.Path().empty())
        text = "Interrupted during the update. " + Text(UserTexts::SessionLogLine(log.Path(), log.Incomplete()));
    SessionOutcome outcome = MakeOutcome(Kind::Interrupted, text);
    outcome.exitCode = kExitSignalBase + signal;
    if (updating) {
        outcome.reason = "ERROR: The update was interrupted.";
        outcome.osIncomplete = chain->engine.HasChangedFlash();
        outcome.nextStep =
            Text(outcome.osIncomplete ? UserTexts::FinishInterruptedUpdate() : UserTexts::ReplugToRetry());
    }
    End(outcome);
}

void CUpdateSession::SetProgress(int percent)
{
    view.SetProgress(percent);
}

void CUpdateSession::ShowMessage(TextKind kind, const wxString& text)
{
    view.ShowMessage(kind, text);
}

void CUpdateSession::ShowStatus(TextKind kind, const wxString& text)
{
    view.ShowStatus(kind, text);
}

void CUpdateSession::ShowImageVersion(const wxString& text)
{
    view.ShowImageVersion(text);
}

void CUpdateSession::EnableUpdate(bool enable)
{
    if (enable && chain) {
        // The version chain has ended: who the instrument is, and which OS
        // it runs before anything is written.
        if (const Dromund::USB::CUSBDeviceInfo* info = chain->port.GetDeviceInfo())
            instrument = InstrumentJson(chain->factory.GetManager().GetDevicePath(info->GetSlot()), *info);
        const auto [version, build] = chain->engine.GetModeVersion(Kappel::Protocol::Ctrl::ModeOS);
        versionBefore = OsVersion{version, build};
        updateFailed = false;
    }
    view.EnableUpdate(enable);
    // Started after the engine's handler has returned, as a button press
    // would be.
    if (enable && settings.unattended && !updateStarted && !ended)
        CallAfter(&CUpdateSession::StartOnItsOwn);
}

void CUpdateSession::ShowVersionSummary(const wxString& text)
{
    view.ShowVersionSummary(text);
}

void CUpdateSession::StateChanged(int from, int to)
{
    view.StateChanged(from, to);
}

void CUpdateSession::UpdateEnded(const UpdateEnd& end)
{
    if (end.verified) {
        updateUnderWay = false;
        SessionOutcome outcome = MakeOutcome(Kind::Updated, "Update completed successfully.");
        outcome.versionAfter = OsVersion{end.versionAfter, end.buildAfter};
        sleepLock->Hold(this, false);
        FollowInstrument(false);
        Tell(outcome);
        return;
    }
    const bool notBack = end.cause == FailureCause::NotBack;
    // Lost while it told its versions: nothing was being written.
    const bool nothingWritten = !updateUnderWay;
    SessionOutcome outcome =
        MakeOutcome(notBack ? Kind::NotBack : Kind::Failed, nothingWritten ? NothingUpdatedText() : FailedText());
    ExplainFailure(end, InstrumentName(), outcome);
    // A window waits for it to come back; the terminal ends.
    if (nothingWritten && end.cause == FailureCause::LostContact && !outcome.osIncomplete)
        outcome.nextStep =
            Text(settings.unattended ? UserTexts::ConnectAndRunAgain() : UserTexts::ReconnectBeforeUpdate());
    if (end.cause == FailureCause::WrongVersion)
        outcome.versionAfter = OsVersion{end.versionAfter, end.buildAfter};
    if (!notBack) {
        updateFailed = true;
        updateUnderWay = false;
        // Nothing writes the instrument any more: a window left on its error
        // must not keep a laptop awake with its lid shut. An instrument that
        // has not come back is still awaited as the one it was.
        sleepLock->Hold(this, false);
        FollowInstrument(false);
    }
    Tell(outcome);
}

// Updating whichever instrument answered first could write the wrong one:
// with several connected, the user has to say which.
bool CUpdateSession::RefusedSeveralInstruments()
{
    if (!settings.transport.serialNumber.empty())
        return false;
    Dromund::USB::CUSBMan& manager = chain->factory.GetManager();
    const Dromund::USB::DeviceFilter filter = InstrumentFilter(settings.transport);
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
        view.Candidate(InstrumentJson(path, info), block);
        log.Write("found", DescribeInstrumentInOneLine(path, info));
    }
    SessionOutcome outcome = MakeOutcome(Kind::SeveralInstruments, NothingUpdatedText());
    outcome.instrument.reset();
    outcome.versionBefore.reset();
    outcome.reason =
        "ERROR: " + std::to_string(slots.size()) + " instruments are connected; choose one with --serial SERIAL.";
    outcome.nextStep = "Run the program again with --serial and one of the serial numbers above.";
    End(outcome);
    return true;
}

bool CUpdateSession::RefusedByDecision()
{
    const OsVersion running = versionBefore.value_or(OsVersion{kUnknownVersion, kUnknownVersion});
    switch (Decision()) {
    case UpdateDecision::Install:
        return false;
    case UpdateDecision::AlreadyUpToDate: {
        SessionOutcome outcome =
            MakeOutcome(Kind::UpToDate, "Your " + std::string(ProgramInfo::kModelName) + " runs " +
                                            Text(CUpdateEngine::FormatVersion(running.version, running.build)) +
                                            ", the OS this program carries: already up to date. Nothing was "
                                            "written (--reinstall writes it again).");
        // Nothing was written: it runs after the session what it ran before.
        outcome.versionAfter = versionBefore;
        End(outcome);
        return true;
    }
    case UpdateDecision::ImageIsOlder: {
        SessionOutcome outcome = MakeOutcome(Kind::RefusedOlder, NothingUpdatedText());
        outcome.reason = "ERROR: The OS this program carries (" + VersionWithBuild(*imageVersion) +
                         ") is older than the one your " + ProgramInfo::kModelName + " runs (" +
                         VersionWithBuild(running) + ").";
        outcome.nextStep = "To install it all the same, run the program again with --allow-older.";
        outcome.versionAfter = versionBefore;
        End(outcome);
        return true;
    }
    }
    return false;
}

void CUpdateSession::StartOnItsOwn()
{
    if (updateStarted || ended || !chain)
        return;
    if (RefusedSeveralInstruments())
        return;
    if (const Dromund::USB::CUSBDeviceInfo* info = chain->port.GetDeviceInfo()) {
        const std::string path = chain->factory.GetManager().GetDevicePath(info->GetSlot());
        view.InstrumentChosen(InstrumentJson(path, *info), DescribeInstrumentInOneLine(path, *info));
    }
    if (RefusedByDecision())
        return;
    waitTimer.Stop();
    if (!StartUpdate()) {
        updateStarted = true;
        SessionOutcome outcome = MakeOutcome(Kind::NotStarted, FailedText());
        outcome.reason = "ERROR: The update could not start.";
        outcome.nextStep = Text(UserTexts::ReplugToRetry());
        End(outcome);
    }
}

void CUpdateSession::OnWaitTimeout()
{
    if (updateStarted || ended || (chain && chain->port.IsOpen()))
        return;
    std::string text = Text(UserTexts::NoInstrumentWithin(settings.waitSeconds));
    if (!settings.transport.serialNumber.empty()) {
        text = "ERROR: No " + std::string(ProgramInfo::kModelName) + " with serial number " +
               settings.transport.serialNumber + " connected within " + Text(UserTexts::Seconds(settings.waitSeconds)) +
               ".";
        // The one asked for may be a typing error for one that is there.
        const std::vector<std::string> connected = ConnectedSerialNumbers();
        for (size_t i = 0; i < connected.size(); ++i)
            text += (i == 0 ? " Connected: " : ", ") + connected[i] + (i + 1 == connected.size() ? "." : "");
    }
    SessionOutcome outcome = MakeOutcome(Kind::NoInstrument, NothingUpdatedText());
    outcome.reason = text;
    outcome.nextStep = Text(UserTexts::ConnectAndRunAgain());
    End(outcome);
}

void CUpdateSession::OnAccessDenied(Dromund::Port::CPortUSBEventEx& event)
{
    event.Skip();
    // The view may ask and drop the chain whose event this is: it hears of
    // it once the event is done.
    if (!settings.unattended) {
        // Connected all the same: the connect request no longer holds.
        Say(TextKind::Status, Text(UserTexts::InUseStatus()));
        CallAfter([this] { view.InstrumentInUse(); });
        return;
    }
    Say(TextKind::Error, Text(UserTexts::AccessDeniedCaption()));
    Say(TextKind::Error, Text(UserTexts::AccessDeniedMessage()));
    SessionOutcome outcome = MakeOutcome(Kind::InUse, NothingUpdatedText());
    // The message says both.
    outcome.reason = Text(UserTexts::InUseReason());
    outcome.reasonShown = true;
    outcome.nextStep = Text(UserTexts::InUseNextStep());
    outcome.nextStepShown = true;
    End(outcome);
}

void CUpdateSession::OnDeviceError(Dromund::USB::CEvent& event)
{
    event.Skip();
    Say(TextKind::Error, event.GetText());
}

// No instrument can come while the user may not open it: an unattended
// session says what to do and ends instead of waiting out its wait; a window
// asks whether to install the access rule.
void CUpdateSession::OnPermissionDenied(Dromund::USB::CEvent& event)
{
    event.Skip();
    // While an update runs, or once an unattended session has taken its
    // instrument, a refusal is of another device on the bus (another of the
    // maker's devices, say, that the rule does not cover): it is logged and
    // cuts off nothing. The window, idle, still offers the rule for it.
    if (ended || updateStarted || (settings.unattended && chain && chain->port.IsOpen())) {
        RecordText(log, TextKind::Notice, event.GetText());
        return;
    }
    Say(TextKind::Error, event.GetText());
    if (!settings.unattended) {
        CallAfter([this, text = event.GetText()] { view.PermissionDenied(text); });
        return;
    }
    SessionOutcome outcome = MakeOutcome(Kind::PermissionDenied, NothingUpdatedText());
    outcome.reason = event.GetText();
    outcome.reasonShown = true;
    outcome.nextStep = Text(UserTexts::PermissionAdvice(LookAtUserAccess(settings.systemRoot), InstallRuleCommand()));
    End(outcome);
}

// An instrument that does not tell what it runs cannot be updated, and the
// manager asks it nothing more until it is plugged in again: the user is told
// what to try. An unattended session ends, unless another instrument was taken
// meanwhile (its arrival may be queued behind this) or the update is under way.
void CUpdateSession::OnDeviceNotIdentified(Dromund::USB::CEvent& event)
{
    event.Skip();
    if (!chain || ended)
        return;
    const Dromund::USB::CUSBDeviceInfo* info = chain->factory.GetManager().GetDeviceInfo(event.GetSlot());
    if (info == nullptr || !info->Matches(InstrumentFilter(settings.transport)))
        return;
    const std::string reason = "ERROR: " + Text(UserTexts::NotIdentifiedReason());
    const std::string nextStep = Text(UserTexts::NotIdentifiedNextStep());
    if (!settings.unattended || updateStarted) {
        Say(TextKind::Error, reason + "\n" + nextStep);
        return;
    }
    CallAfter([this, reason, nextStep] {
        if (ended || updateStarted || (chain && chain->port.IsOpen()))
            return;
        SessionOutcome outcome = MakeOutcome(Kind::NotIdentified, NothingUpdatedText());
        outcome.reason = reason;
        outcome.nextStep = nextStep;
        End(outcome);
    });
}

void CUpdateSession::Say(TextKind kind, const std::string& text)
{
    RecordText(log, kind, text);
    view.ShowStatus(kind, wxString::FromUTF8(text));
}

void CUpdateSession::TellInstruments()
{
    if (!chain || ended)
        return;
    std::vector<std::string> connected = ConnectedSerialNumbers();
    std::string serialNumber;
    if (const Dromund::USB::CUSBDeviceInfo* info = chain->port.GetDeviceInfo(); info && chain->port.IsOpen())
        serialNumber = info->GetSerialNumber();
    else if (IsUpdating() && instrument && instrument->contains("serialNumber"))
        serialNumber = (*instrument)["serialNumber"].get<std::string>();
    size_t count = connected.size();
    if (!serialNumber.empty() && std::find(connected.begin(), connected.end(), serialNumber) == connected.end())
        ++count;
    view.InstrumentsConnected(serialNumber, count);
}

std::vector<std::string> CUpdateSession::ConnectedSerialNumbers()
{
    std::vector<std::string> serials;
    if (!chain)
        return serials;
    Dromund::USB::CUSBMan& manager = chain->factory.GetManager();
    TransportOptions anyOne = settings.transport;
    anyOne.serialNumber.clear();
    const Dromund::USB::DeviceFilter filter = InstrumentFilter(anyOne);
    for (uint8_t slot = 0; slot < Dromund::USB::CFactory::kSlotCount; ++slot) {
        const Dromund::USB::CUSBDeviceInfo* info = manager.GetDeviceInfo(slot);
        if (info != nullptr && manager.HasDevice(slot) && info->Matches(filter))
            serials.push_back(info->GetSerialNumber());
    }
    return serials;
}

SessionOutcome CUpdateSession::MakeOutcome(Kind kind, std::string text) const
{
    SessionOutcome outcome;
    outcome.kind = kind;
    outcome.text = std::move(text);
    // One that went away before it told its versions is named as it
    // connected.
    outcome.instrument = instrument ? instrument : chain ? chain->recorder.FirstInstrument() : std::nullopt;
    outcome.versionBefore = versionBefore;
    outcome.image = imageVersion;
    outcome.logPath = log.Path();
    outcome.logIncomplete = log.Incomplete();
    outcome.exitCode = ExitCodeOf(kind);
    return outcome;
}

std::string CUpdateSession::InstrumentName() const
{
    if (chain) {
        if (const Dromund::USB::CUSBDeviceInfo* info = chain->port.GetDeviceInfo())
            return info->GetDescription();
    }
    if (instrument && instrument->contains("description"))
        return (*instrument)["description"].get<std::string>();
    return ProgramInfo::kModelName;
}

std::string CUpdateSession::NothingUpdatedText() const
{
    return log.Path().empty() ? "Nothing was updated."
                              : "Nothing was updated. " + Text(UserTexts::SessionLogLine(log.Path(), log.Incomplete()));
}

std::string CUpdateSession::FailedText() const
{
    return log.Path().empty() ? "The update failed."
                              : "The update failed. " + Text(UserTexts::SessionLogLine(log.Path(), log.Incomplete()));
}

void CUpdateSession::Tell(SessionOutcome outcome)
{
    if (settings.unattended) {
        End(std::move(outcome));
        return;
    }
    RecordOutcome(outcome);
    told = outcome;
    view.SessionEnded(outcome);
}

void CUpdateSession::End(SessionOutcome outcome)
{
    if (ended)
        return;
    ended = true;
    waitTimer.Stop();
    sleepLock->Hold(this, false);
    RecordOutcome(outcome);
    told = outcome;
    view.SessionEnded(outcome);
}

void CUpdateSession::RecordOutcome(SessionOutcome& outcome)
{
    std::string line = OutcomeName(outcome.kind);
    if (const char* failure = FailureName(outcome); failure != nullptr && line != failure)
        line += std::string(" (") + failure + ")";
    if (!outcome.reason.empty())
        line += ": " + outcome.reason;
    log.Write("outcome", line);
    if (outcome.resultCode)
        log.Write("outcome",
                  "result code " + std::to_string(*outcome.resultCode) + " in the instrument's " + outcome.reply);
    if (outcome.portError)
        log.Write("outcome", "port error " + std::to_string(outcome.portError->code) + " (detail " +
                                 std::to_string(outcome.portError->detail) + ")");
    if (!outcome.nextStep.empty())
        log.Write("next", outcome.nextStep);
    RecordSessionResult(log, outcome.text, settings.unattended ? std::optional<int>(outcome.exitCode) : std::nullopt);
    // The disk may have filled with these very lines: the result names the
    // log as it is now.
    if (!outcome.logPath.empty() && outcome.logIncomplete != log.Incomplete()) {
        const std::string named = Text(UserTexts::SessionLogLine(outcome.logPath, outcome.logIncomplete));
        if (const size_t at = outcome.text.find(named); at != std::string::npos)
            outcome.text.replace(at, named.size(), Text(UserTexts::SessionLogLine(outcome.logPath, log.Incomplete())));
        outcome.logIncomplete = log.Incomplete();
    }
}
