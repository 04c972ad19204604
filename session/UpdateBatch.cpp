/*
 * Updates several instruments in parallel and adds up their results into one outcome. Device
 * events lead either to Take, which makes and starts a session, or to Unreachable, which notes a
 * device that cannot have one. Two timers bound the intake: waitTimer runs until something is
 * found, then settleTimer runs once and SettleEnded closes the intake. Each session reports its
 * end through its CMemberView, which queues a check by the batch; once taking is closed and every
 * session has ended, Finish builds the rows, the text and the exit code. The flags taken and ended
 * only go from false to true, which lets late finds and timer ticks be dropped.
 */
#include "UpdateBatch.h"

#include "DriverCheck.h"
#include "UserTexts.h"
#include "usb/streams/USBEventTypes.h"

#include <algorithm>

namespace {

using Kind = SessionOutcome::Kind;

std::string Text(const wxString& text)
{
    return text.utf8_string();
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

std::string Instruments(size_t count)
{
    return std::to_string(count) + (count == 1 ? " instrument" : " instruments");
}

SessionOutcome NothingUpdated(Kind kind, std::string reason, std::string nextStep)
{
    SessionOutcome outcome;
    outcome.kind = kind;
    outcome.text = "Nothing was updated.";
    outcome.reason = std::move(reason);
    outcome.nextStep = std::move(nextStep);
    outcome.exitCode = ExitCodeOf(kind);
    return outcome;
}

bool Succeeded(const SessionOutcome& outcome)
{
    // Every other kind counts as not updated in Finish, a refused older image and an interruption
    // included.
    return outcome.kind == Kind::Updated || outcome.kind == Kind::UpToDate;
}

}  // namespace

class CUpdateBatch::CMemberView : public ISessionView {
public:
    CMemberView(CUpdateBatch& batch, ISessionView& view) : batch(batch), view(view) {}

    void SetProgress(int percent) override { view.SetProgress(percent); }
    void ShowMessage(TextKind kind, const wxString& text) override { view.ShowMessage(kind, text); }
    void ShowStatus(TextKind kind, const wxString& text) override { view.ShowStatus(kind, text); }
    void ShowImageVersion(const wxString& text) override { view.ShowImageVersion(text); }
    void EnableUpdate(bool enable) override { view.EnableUpdate(enable); }
    void ShowVersionSummary(const wxString& text) override { view.ShowVersionSummary(text); }
    void StateChanged(int from, int to) override { view.StateChanged(from, to); }
    void Traffic(bool sent, const nlohmann::ordered_json& frame) override { view.Traffic(sent, frame); }
    void InstrumentChosen(const nlohmann::ordered_json& identity, const std::string& description) override
    {
        view.InstrumentChosen(identity, description);
    }
    void Candidate(const nlohmann::ordered_json& identity, const std::string& description) override
    {
        view.Candidate(identity, description);
    }
    void InstrumentInUse() override { view.InstrumentInUse(); }
    void PermissionDenied(const std::string& text) override { view.PermissionDenied(text); }
    void InstrumentsConnected(const std::string& serialNumber, size_t count) override
    {
        view.InstrumentsConnected(serialNumber, count);
    }
    // The front end hears of the instrument's end before the batch checks its own, so BatchEnded
    // comes after the last instrument's SessionEnded.
    void SessionEnded(const SessionOutcome& outcome) override
    {
        view.SessionEnded(outcome);
        // The session may end while it is being started: the batch counts
        // once the call that ended it has returned.
        batch.CallAfter(&CUpdateBatch::SessionEnded);
    }

private:
    CUpdateBatch& batch;
    ISessionView& view;
};

CUpdateBatch::CUpdateBatch(IBatchView& view, SessionSettings settings, std::unique_ptr<ISessionBackend> backend)
    : view(view), settings(std::move(settings)), backend(std::move(backend))
{
    // The batch finishes only when every session has ended, and a session that is not unattended
    // reports its result and goes on. The member is named through this because the parameter of
    // the same name has been moved from.
    this->settings.unattended = true;
    Bind(EVT_USB_DEVICE_ADDED, &CUpdateBatch::OnDeviceAdded, this);
    Bind(EVT_USB_DEVICE_BUSY, &CUpdateBatch::OnDeviceBusy, this);
    Bind(EVT_USB_PERMISSION_DENIED, &CUpdateBatch::OnPermissionDenied, this);
    Bind(EVT_USB_DEVICE_NOT_IDENTIFIED, &CUpdateBatch::OnDeviceNotIdentified, this);
    Bind(EVT_USB_DEVICE_ERROR, &CUpdateBatch::OnDeviceError, this);
    waitTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // FirstFound stops this timer, so it fires only when neither an instrument nor an
        // unreachable device has turned up.
        if (!taken && !ended)
            Finish(NothingUpdated(Kind::NoInstrument, Text(UserTexts::NoInstrumentWithin(this->settings.waitSeconds)),
                                  Text(UserTexts::ConnectAndRunAgain())));
    });
    settleTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { SettleEnded(); });
    sleepLock.Inhibitor().SetWarningSink(
        [this](const std::string& text) { this->view.BatchText(TextKind::Notice, "Warning: " + text); });
    // Said on the power notices' own thread; shown on this one.
    this->backend->SetPowerWarningSink([this](const std::string& text) {
        CallAfter([this, text] { this->view.BatchText(TextKind::Notice, "Warning: " + text); });
    });
}

// The sessions' chains go before the factory they are built on.
CUpdateBatch::~CUpdateBatch()
{
    waitTimer.Stop();
    settleTimer.Stop();
    // A session's destructor also releases its hold on sleepLock, which is still alive here. The
    // views the sessions refer to go later, with the members.
    sessions.clear();
    factory.reset();
}

void CUpdateBatch::Start()
{
    view.BatchText(TextKind::Status, Text(UserTexts::Title()));
    if (const std::string startError = backend->StartError(); !startError.empty()) {
        view.BatchText(TextKind::Error, "ERROR: " + startError);
        SessionOutcome outcome =
            NothingUpdated(Kind::NoUSB, "ERROR: " + startError,
                           "Check that this computer's USB can be used by this user, then run the program again.");
        // BatchText has just said the reason, so the outcome marks it as shown.
        outcome.reasonShown = true;
        Finish(outcome);
        return;
    }
    if (const std::string warning = backend->HotplugWarning(); !warning.empty())
        view.BatchText(TextKind::Notice, "Warning: " + warning);
    factory.emplace(this, -1, backend->Host(), backend->Power());
    view.BatchText(TextKind::Status, Text(UserTexts::ConnectRequest()));
    waitTimer.StartOnce(settings.waitSeconds * 1000);
}

bool CUpdateBatch::IsUpdating() const
{
    return std::any_of(sessions.begin(), sessions.end(),
                       [](const std::unique_ptr<CUpdateSession>& session) { return session->IsUpdating(); });
}

void CUpdateBatch::Interrupt(int signal)
{
    if (ended)
        return;
    // Nothing is taken once the user asked to stop.
    CloseTaking();
    // With no session to report the signal, the batch makes the outcome itself. Signal 2 gives
    // exit code 130, by the 128 + N rule of BatchOutcome.
    if (sessions.empty()) {
        SessionOutcome outcome;
        outcome.kind = Kind::Interrupted;
        outcome.text = "Interrupted.";
        outcome.exitCode = CUpdateSession::kExitSignalBase + signal;
        Finish(outcome);
        return;
    }
    // Each session ends inside its call, but the batch does not finish in this loop: the checks
    // queued by the views run later, and the first of them finds every session ended. A session
    // that had ended before ignores the signal and keeps its outcome.
    for (const std::unique_ptr<CUpdateSession>& session : sessions)
        session->Interrupt(signal);
}

void CUpdateBatch::Record(const std::string& kind, const std::string& text)
{
    // An ended session has already written its result to its log; nothing is added after it.
    for (const std::unique_ptr<CUpdateSession>& session : sessions)
        if (!session->HasEnded())
            session->Log().Write(kind, text);
}

void CUpdateBatch::OnDeviceAdded(Dromund::USB::CEvent& event)
{
    const uint8_t slot = static_cast<uint8_t>(event.GetSlot());
    const Dromund::USB::CUSBDeviceInfo* info = factory ? factory->GetManager().GetDeviceInfo(slot) : nullptr;
    // With a serial number in the settings, only that instrument passes, so another one neither
    // starts a session nor cuts the wait short.
    if (info == nullptr || !info->Matches(InstrumentFilter(settings.transport)))
        return;
    // An instrument announced again after a restart may come through here too; Take then finds its
    // session and leaves it alone.
    FirstFound();
    if (!taken && !ended)
        Take(slot);
}

void CUpdateBatch::OnDeviceBusy(Dromund::USB::CEvent& event)
{
    // Once taking is closed, a device that cannot be opened adds no row, so it cannot turn a batch
    // already under way into a failed one. The handlers for unidentified and refused devices keep
    // the same rule.
    if (taken || !factory)
        return;
    const uint8_t slot = static_cast<uint8_t>(event.GetSlot());
    const std::string path = factory->GetManager().GetDevicePath(slot);
    SessionOutcome outcome = NothingUpdated(Kind::InUse, "ERROR: " + path + ": " + Text(UserTexts::InUseReason()),
                                            Text(UserTexts::InUseNextStep()));
    Unreachable(path, outcome);
}

void CUpdateBatch::OnDeviceNotIdentified(Dromund::USB::CEvent& event)
{
    if (taken || !factory)
        return;
    const uint8_t slot = static_cast<uint8_t>(event.GetSlot());
    const Dromund::USB::CUSBDeviceInfo* info = factory->GetManager().GetDeviceInfo(slot);
    if (info == nullptr || !info->Matches(InstrumentFilter(settings.transport)))
        return;
    const std::string path = factory->GetManager().GetDevicePath(slot);
    Unreachable(path,
                NothingUpdated(Kind::NotIdentified, "ERROR: " + path + ": " + Text(UserTexts::NotIdentifiedReason()),
                               Text(UserTexts::NotIdentifiedNextStep())));
}

void CUpdateBatch::OnPermissionDenied(Dromund::USB::CEvent& event)
{
    if (taken)
        return;
    const std::string text = event.GetText();
    // The event's whole text serves as the key here, so a refusal repeated word for word is said
    // and counted once.
    Unreachable(
        text, NothingUpdated(Kind::PermissionDenied, text,
                             Text(UserTexts::PermissionAdvice(LookAtUserAccess(settings.systemRoot),
                                                              DriverCheck::InstallRuleCommand(settings.systemRoot)))));
}

// A device that cannot be updated has no session to say why: the batch says
// it, once, and names it in its summary.
void CUpdateBatch::Unreachable(const std::string& path, const SessionOutcome& outcome)
{
    // emplace leaves an existing entry as it is and returns false in second, so repeated events
    // for one path neither print again nor replace the first reason.
    if (unreachable.emplace(path, outcome).second) {
        view.BatchText(TextKind::Error, outcome.reason);
        if (!outcome.nextStep.empty())
            view.BatchText(TextKind::NextStep, outcome.nextStep);
    }
    // An unreachable device ends the wait as well: if it is the only one, the batch ends after the
    // settle time instead of waiting out waitSeconds.
    FirstFound();
}

void CUpdateBatch::OnDeviceError(Dromund::USB::CEvent& event)
{
    // Shown only: it adds no row and does not touch the exit code.
    view.BatchText(TextKind::Error, event.GetText());
}

// Each instrument's update starts as it is found; those found within
// kSettleMs of the first are taken too.
void CUpdateBatch::FirstFound()
{
    if (taken || ended)
        return;
    // The settle time is not restarted by later finds. With the first instrument at 0 ms and
    // another at 900 ms, taking still closes at 1000 ms, so a steady trickle of devices cannot
    // hold it open.
    if (!settleTimer.IsRunning()) {
        waitTimer.Stop();
        settleTimer.StartOnce(kSettleMs);
    }
}

// Called for a device the manager announced as identified: one that is in
// use or did not identify itself holds a slot too, but is never announced.
void CUpdateBatch::Take(uint8_t slot)
{
    Dromund::USB::CUSBMan& manager = factory->GetManager();
    const Dromund::USB::CUSBDeviceInfo* info = manager.GetDeviceInfo(slot);
    if (info == nullptr || !manager.HasDevice(slot) || !info->Matches(InstrumentFilter(settings.transport)))
        return;
    const std::string serial = info->GetSerialNumber();
    // Finds the first session whose serial number is not below the new one, which is where it has
    // to be inserted to keep the list sorted. With sessions A1 and C3, B2 stops at C3 and goes in
    // front of it.
    const auto before =
        std::find_if(sessions.begin(), sessions.end(), [&serial](const std::unique_ptr<CUpdateSession>& session) {
            return session->Settings().transport.serialNumber >= serial;
        });
    // The instrument has a session already, which follows it by serial number; a second one would
    // write to the same instrument.
    if (before != sessions.end() && (*before)->Settings().transport.serialNumber == serial)
        return;
    // A copy, because the batch's own settings must keep the user's filter for the instruments
    // still to come.
    SessionSettings own = settings;
    own.transport.serialNumber = serial;
    // Made before the session, which keeps a reference to it. The vector holds pointers, so its
    // growth does not move the views.
    views.push_back(std::make_unique<CMemberView>(*this, view.InstrumentView(serial, manager.GetDevicePath(slot))));
    CUpdateSession& session =
        **sessions.insert(before, std::make_unique<CUpdateSession>(*views.back(), own, *backend, *factory, sleepLock));
    // Started only once it is in the list: a session can end inside Start, for instance without a
    // valid image, and the batch must be able to find it then. The reference stays good when later
    // inserts shift the list, since only the pointers move.
    session.Start();
}

void CUpdateBatch::CloseTaking()
{
    if (taken || ended)
        return;
    taken = true;
    settleTimer.Stop();
    waitTimer.Stop();
}

// A device that came while every slot was taken is never announced; without
// a word, a room of more instruments than slots would end as if all of them
// were done.
void CUpdateBatch::SayLeftOut()
{
    // Kept for Finish, which repeats the number in its text and lets it decide the exit code.
    leftOut = factory->GetManager().GetDevicesWithoutSlot();
    if (leftOut != 0)
        view.BatchText(TextKind::Warning, Text(UserTexts::DevicesLeftOut(leftOut, Dromund::USB::CFactory::kSlotCount)));
}

void CUpdateBatch::SettleEnded()
{
    if (taken || ended)
        return;
    CloseTaking();
    SayLeftOut();
    // Possible even though something started the settle time: Take makes no session for a device
    // that no longer holds its slot.
    if (sessions.empty() && unreachable.empty()) {
        Finish(NothingUpdated(Kind::NoInstrument, Text(UserTexts::NoInstrumentWithin(settings.waitSeconds)),
                              Text(UserTexts::ConnectAndRunAgain())));
        return;
    }
    std::vector<std::string> serials;
    for (const std::unique_ptr<CUpdateSession>& session : sessions)
        serials.push_back(session->Settings().transport.serialNumber);
    // Sessions A1 and B2 give "2 instruments to update: A1, B2."; with unreachable devices alone
    // it reads "0 instruments."
    view.BatchText(TextKind::Status,
                   Instruments(serials.size()) + (serials.empty() ? "" : " to update: " + Joined(serials)) + ".");
    // Those already ended, or nothing but unreachable devices: nothing more
    // to wait for.
    CallAfter(&CUpdateBatch::SessionEnded);
}

void CUpdateBatch::SessionEnded()
{
    // While instruments may still be taken, the batch goes on.
    if (ended || !taken)
        return;
    // Runs once for each session that ends and once after the settle time, in whatever order they
    // come; the first run that finds none still going finishes the batch. With no sessions the
    // loop passes at once, which is how a batch of unreachable devices ends.
    for (const std::unique_ptr<CUpdateSession>& session : sessions)
        if (!session->HasEnded())
            return;
    Finish(std::nullopt);
}

// own is given when no session ran and becomes the batch's result as it is; without it the result
// is worked out from the rows.
void CUpdateBatch::Finish(std::optional<SessionOutcome> own)
{
    if (ended)
        return;
    ended = true;
    waitTimer.Stop();
    settleTimer.Stop();
    BatchOutcome outcome;
    outcome.ended = std::move(own);
    for (const std::unique_ptr<CUpdateSession>& session : sessions) {
        // Needs every session to have ended. That holds on both ways in: own is passed only while
        // there are no sessions, and SessionEnded checks each one before it calls without own.
        const SessionOutcome& told = *session->Outcome();
        BatchRow row{session->Settings().transport.serialNumber, "", told};
        // The path stays empty when the session never learned which instrument it had; the serial
        // number still names the row.
        if (told.instrument && told.instrument->contains("path"))
            row.path = (*told.instrument)["path"].get<std::string>();
        outcome.rows.push_back(row);
    }
    for (const auto& [path, unreached] : unreachable)
        outcome.rows.push_back({"", path, unreached});

    // The rows are filled in by now, so devices found unreachable before an interruption are still
    // reported, but failed and withoutOS stay empty.
    if (outcome.ended) {
        outcome.exitCode = outcome.ended->exitCode;
        outcome.text = outcome.ended->text;
        view.BatchEnded(outcome);
        return;
    }
    size_t updated = 0;
    size_t upToDate = 0;
    int interrupted = 0;
    for (const BatchRow& row : outcome.rows) {
        const std::string name = row.serialNumber.empty() ? row.path : row.serialNumber;
        updated += row.outcome.kind == Kind::Updated ? 1 : 0;
        upToDate += row.outcome.kind == Kind::UpToDate ? 1 : 0;
        // Interrupt hands the same signal to all sessions, so it does not matter which interrupted
        // row is read last.
        if (row.outcome.kind == Kind::Interrupted)
            interrupted = row.outcome.exitCode;
        if (!Succeeded(row.outcome))
            outcome.failed.push_back(name);
        if (row.outcome.osIncomplete)
            outcome.withoutOS.push_back(name);
    }
    const size_t count = outcome.rows.size();
    // Eight rows, five of them updated, give "All 8 instruments run the OS this program carries: 5
    // updated, 3 up to date already."
    if (outcome.failed.empty()) {
        outcome.text = std::string(count == 1 ? "The instrument runs" : "All " + Instruments(count) + " run") +
                       " the OS this program carries: " + std::to_string(updated) + " updated, " +
                       std::to_string(upToDate) + " up to date already.";
    } else {
        // One failure, B2, among three rows gives "1 of 3 instruments was not updated: B2."
        outcome.text = std::to_string(outcome.failed.size()) + " of " + Instruments(count) +
                       (outcome.failed.size() == 1 ? " was" : " were") + " not updated: " + Joined(outcome.failed) +
                       ".";
        if (!outcome.withoutOS.empty())
            outcome.text += " Without an OS now: " + Joined(outcome.withoutOS) + ".";
    }
    if (leftOut != 0)
        outcome.text += " " + Text(UserTexts::DevicesLeftOutAtEnd(leftOut));
    // An interruption outranks everything else. Otherwise 0 needs both no failed row and no device
    // left out: three instruments updated with two devices left without a slot still give 1.
    outcome.exitCode = interrupted != 0 ? interrupted : outcome.failed.empty() && leftOut == 0 ? 0 : 1;
    view.BatchEnded(outcome);
}
