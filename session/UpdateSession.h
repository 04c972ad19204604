#pragma once

#include "DriverCheck.h"
#include "InstrumentChain.h"
#include "SessionBackend.h"
#include "SessionLog.h"
#include "SessionOutcome.h"
#include "SessionView.h"
#include "SleepLock.h"
#include "USBBackend.h"
#include "UpdateDecision.h"
#include "usb/port/PortUSBEvent.h"
#include "usb/streams/USBEvent.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How a session runs.
struct SessionSettings {
    // Which instrument, on which USB.
    TransportOptions transport;
    // Where the system is, for tests; empty for the real one.
    std::filesystem::path systemRoot;
    // Where the session's log goes; empty for a new file in the state directory.
    std::string logFile;
    // Named in the log: "window", "terminal", and the command line the
    // program was started with.
    std::string frontEnd = "window";
    std::string commandLine;
    // An unattended session (the terminal's) has nobody to press a button or
    // answer a question: it starts the update itself once the instrument has
    // told its versions, unless the update decision refuses or several
    // instruments are connected, and it ends on what an interactive session
    // waits out: no instrument within waitSeconds, one in use by another
    // program or not to be opened, one that does not come back.
    bool unattended = false;
    int waitSeconds = 30;
    // How long a restarting instrument may stay away before the user is told.
    int returnNoticeMs = CUpdateEngine::kReturnNoticeMs;
    bool reinstall = false;
    bool allowOlder = false;
    // The frames to and from the instrument go to the view.
    bool traceFrames = false;
    // The OS image to write; unset: the one the program carries.
    std::optional<std::vector<uint8_t>> image;
};

// One update session of one instrument: the backend, the chain that reaches
// the instrument through it (port, recorder, engine on the USB factory), the
// image and its check, the sleep lock, the session log, the driver check's
// answer, the update decision and the outcome. Front ends are views over it
// (ISessionView). A session of its own owns its backend, factory and sleep
// lock, and the factory's and the port's events come to it first, then to
// `next`, if any (tests listen there); one of several updated together
// (CUpdateBatch) shares them with the others and hears its port's events.
// An update follows its instrument across its restarts by its serial number.
// GUI thread only.
class CUpdateSession : public wxEvtHandler, private IUpdateObserver {
public:
    CUpdateSession(ISessionView& view, SessionSettings settings, std::unique_ptr<ISessionBackend> backend,
                   wxEvtHandler* next = nullptr);
    // One of several: settings.transport names the instrument's serial
    // number; the backend, factory and sleep lock outlive the session.
    CUpdateSession(ISessionView& view, SessionSettings settings, ISessionBackend& backend,
                   Dromund::USB::CFactory& factory, CSleepLock& sleepLock);
    ~CUpdateSession() override;
    CUpdateSession(const CUpdateSession&) = delete;
    CUpdateSession& operator=(const CUpdateSession&) = delete;

    // The log's first lines, the backend, the image and its check, the chain
    // and the connect request; an unattended session also starts its wait.
    // A session that cannot go on (no USB, no image) ends here.
    void Start();
    // The user asks for the update (the window's button). False when the
    // engine refused; it has said why.
    bool StartUpdate();
    // What an update of the instrument connected now would do to its OS.
    UpdateDecision Decision() const;
    // An update is under way that quitting would cut off: the engine is busy
    // and no failure has ended it.
    bool IsUpdating() const;
    // Lets go of the instrument and drops the chain (the driver installer
    // runs meanwhile); Resume builds it again.
    void Suspend();
    void Resume();
    // Ends the session: stopped by the user or signal N (exit code 128 + N).
    static constexpr int kExitSignalBase = 128;
    void Interrupt(int signal);
    bool HasEnded() const { return ended; }
    // True when the installed driver is older than the one the program
    // carries, or missing.
    bool InstalledDriverIsOlder(DriverCheck::Log log) const;
    // The command that installs the USB access rule by hand.
    std::string InstallRuleCommand() const;

    ISessionBackend& Backend() { return *backend; }
    const Platform::CSleepInhibitor& SleepInhibitor() const { return sleepLock->Inhibitor(); }
    CSessionLog& Log() { return log; }
    const SessionSettings& Settings() const { return settings; }
    // Null while the chain is dropped.
    Dromund::USB::CFactory* Factory() { return chain ? &chain->factory : nullptr; }
    // The outcome once the session has told it.
    const std::optional<SessionOutcome>& Outcome() const { return told; }
    CTracedPortUSB* Port() { return chain ? &chain->port : nullptr; }
    CUpdateEngine* Engine() { return chain ? &chain->engine : nullptr; }
    const CUpdateEngine* Engine() const { return chain ? &chain->engine : nullptr; }

private:
    // What the engine reports, through the recorder.
    void SetProgress(int percent) override;
    void ShowMessage(TextKind kind, const wxString& text) override;
    void ShowStatus(TextKind kind, const wxString& text) override;
    void ShowImageVersion(const wxString& text) override;
    void EnableUpdate(bool enable) override;
    void ShowVersionSummary(const wxString& text) override;
    void StateChanged(int from, int to) override;
    void UpdateEnded(const UpdateEnd& end) override;

    void OnAccessDenied(Dromund::Port::CPortUSBEventEx& event);
    void OnDeviceError(Dromund::USB::CEvent& event);
    void OnPermissionDenied(Dromund::USB::CEvent& event);
    void OnDeviceNotIdentified(Dromund::USB::CEvent& event);
    void OnWaitTimeout();
    // Tells the view which instrument the session works with and how many
    // are connected.
    void TellInstruments();
    void BuildChain();
    void StartOnItsOwn();
    bool RefusedSeveralInstruments();
    bool RefusedByDecision();
    // A text of the session's own: logged, then shown.
    void Say(TextKind kind, const std::string& text);
    void Connect();
    // The outcome with what is known of the instrument and the image.
    SessionOutcome MakeOutcome(SessionOutcome::Kind kind, std::string text) const;
    // During an update only the instrument being updated is taken when it
    // comes back; otherwise any the options accept.
    void FollowInstrument(bool updating);
    std::string InstrumentName() const;
    // The serial numbers of the instruments identified on the bus, whichever
    // was asked for.
    std::vector<std::string> ConnectedSerialNumbers();
    // The result line of a failed update, and of a session that ended before
    // anything was written; both name the log.
    std::string FailedText() const;
    std::string NothingUpdatedText() const;
    // Tells the view; an unattended session ends with it.
    void Tell(SessionOutcome outcome);
    void End(SessionOutcome outcome);
    // Writes the outcome into the log; a log that fills up meanwhile is
    // named incomplete in the outcome's text.
    void RecordOutcome(SessionOutcome& outcome);

    ISessionView& view;
    SessionSettings settings;
    CSessionLog log;
    // A session of its own owns these; one of several is given them.
    std::unique_ptr<ISessionBackend> ownBackend;
    ISessionBackend* backend;
    std::unique_ptr<CSleepLock> ownSleepLock;
    CSleepLock* sleepLock;
    Dromund::USB::CFactory* sharedFactory = nullptr;
    // Built with the chain and dropped with it when the session is alone.
    std::optional<Dromund::USB::CFactory> ownFactory;
    std::optional<CInstrumentChain> chain;
    wxTimer waitTimer;
    // The image the session writes.
    const uint8_t* imageData = nullptr;
    uint32_t imageSize = 0;
    std::optional<OsVersion> imageVersion;
    // The instrument of the last version chain, and its OS then.
    std::optional<nlohmann::ordered_json> instrument;
    std::optional<OsVersion> versionBefore;
    bool updateStarted = false;
    bool updateFailed = false;
    bool ended = false;
    std::optional<SessionOutcome> told;
};
