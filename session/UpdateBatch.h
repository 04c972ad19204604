#pragma once

#include "SessionBackend.h"
#include "SessionOutcome.h"
#include "SessionView.h"
#include "SleepLock.h"
#include "UpdateSession.h"
#include "usb/port/Factory.h"
#include "usb/streams/USBEvent.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One instrument of a batch as it ended: its serial number and path, and
// its session's outcome (or, for one that could not be asked, why).
struct BatchRow {
    // Empty for a device that could not be asked who it is.
    std::string serialNumber;
    std::string path;
    SessionOutcome outcome;
};

// How a batch ended.
struct BatchOutcome {
    // In serial number order; the devices that could not be asked last.
    std::vector<BatchRow> rows;
    // Set when no instrument's session ran: no USB, none connected in time,
    // interrupted while waiting.
    std::optional<SessionOutcome> ended;
    // 0 when every instrument was updated or was up to date already, 128 + N
    // when interrupted by signal N, 1 otherwise.
    int exitCode = 0;
    // "All 8 instruments are up to date." or which failed.
    std::string text;
    // The serial numbers of the instruments whose flash holds no complete OS.
    std::vector<std::string> withoutOS;
    // The serial numbers of those that were not updated.
    std::vector<std::string> failed;
};

// A front end over a batch: a view for each instrument's session, and the
// batch's own texts and end. GUI thread only.
class IBatchView {
public:
    // The view of the session of the instrument taken, made as the batch
    // takes it; it lives until the batch has ended.
    virtual ISessionView& InstrumentView(const std::string& serialNumber, const std::string& path) = 0;
    // A text that is no instrument's (the wait for the first one, a system
    // without logind, the first interruption's warning).
    virtual void BatchText(TextKind kind, const std::string& text) = 0;
    virtual void BatchEnded(const BatchOutcome& outcome) = 0;
    virtual ~IBatchView() = default;
};

// Every instrument connected when the run starts, updated at the same time:
// one unattended session per instrument, all over one backend, one USB
// factory and one sleep lock, each following its instrument by its serial
// number across its restarts. The batch waits up to the settings' wait for
// the first instrument and starts each one's session as it is found, for
// kSettleMs after the first (an instrument plugged in after that, or after
// an interruption, is not taken), and ends once every session has. Each
// session decides and fails on its own; the others go on. GUI thread only.
class CUpdateBatch : public wxEvtHandler {
public:
    // After the first instrument, how long the others have to be found.
    static constexpr int kSettleMs = 1000;

    // settings are each session's (its transport's serial number is set to
    // its instrument's); their log file must be empty: each session writes
    // its own.
    CUpdateBatch(IBatchView& view, SessionSettings settings, std::unique_ptr<ISessionBackend> backend);
    ~CUpdateBatch() override;
    CUpdateBatch(const CUpdateBatch&) = delete;
    CUpdateBatch& operator=(const CUpdateBatch&) = delete;

    void Start();
    // Some session's update is under way that quitting would cut off.
    bool IsUpdating() const;
    // Ends every session (each says what it left behind), or the wait.
    void Interrupt(int signal);
    bool HasEnded() const { return ended; }
    // Writes an entry into every running session's log.
    void Record(const std::string& kind, const std::string& text);

    ISessionBackend& Backend() { return *backend; }
    const Platform::CSleepInhibitor& SleepInhibitor() const { return sleepLock.Inhibitor(); }
    // The sessions, in serial number order, each made as its instrument is
    // found.
    const std::vector<std::unique_ptr<CUpdateSession>>& Sessions() const { return sessions; }

private:
    // Hears its session's end, then passes everything on.
    class CMemberView;

    void OnDeviceAdded(Dromund::USB::CEvent& event);
    void OnDeviceBusy(Dromund::USB::CEvent& event);
    void OnPermissionDenied(Dromund::USB::CEvent& event);
    void OnDeviceNotIdentified(Dromund::USB::CEvent& event);
    void OnDeviceError(Dromund::USB::CEvent& event);
    void Unreachable(const std::string& path, const SessionOutcome& outcome);
    void FirstFound();
    // Starts a session for the slot's instrument unless it has one.
    void Take(uint8_t slot);
    // From now on no instrument is taken.
    void CloseTaking();
    // Says how many devices found no slot, every slot being taken.
    void SayLeftOut();
    void SettleEnded();
    void SessionEnded();
    void Finish(std::optional<SessionOutcome> own);

    IBatchView& view;
    SessionSettings settings;
    std::unique_ptr<ISessionBackend> backend;
    CSleepLock sleepLock;
    std::optional<Dromund::USB::CFactory> factory;
    wxTimer waitTimer;
    wxTimer settleTimer;
    // No more instruments are taken.
    bool taken = false;
    bool ended = false;
    // Devices seen that cannot be asked, by path: held by another program,
    // or refused to this user.
    std::map<std::string, SessionOutcome> unreachable;
    // Devices connected while the batch took its instruments that found no
    // device slot, every slot being taken: they were not looked at.
    size_t leftOut = 0;
    std::vector<std::unique_ptr<CMemberView>> views;
    std::vector<std::unique_ptr<CUpdateSession>> sessions;
};
