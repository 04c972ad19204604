#pragma once

#include "ITFinish.h"
#include "TimeoutHandler.h"
#include "UpdateObserver.h"
#include "protocol/ctrl/CtrlBase.h"
#include "protocol/ctrl/InstrumentMode.h"
#include "protocol/instrument/InstrumentPort.h"

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CITProtocol;

// The sequencer of an OS update: learns which software the instrument runs,
// reboots it into its update mode, hands the transfer to the image-transfer
// client, reboots it into its OS and checks the version it then reports.
// Everything the user reads about the update, and how it ended, goes to the
// observer it is given.
// GUI thread only: port notifications, decoded messages and the reply timer
// all arrive through the event loop.
class CUpdateEngine : public Kappel::Protocol::Ctrl::CCtrlBase,
                      public IITFinish,
                      public Dromund::Port::CTimeoutHandler {
public:
    enum State {
        Idle = 0,
        Stopped = 1,
        AwaitBootVersion = 5,
        AwaitUpdateVersion = 6,
        AwaitOSVersion = 7,
        AwaitTPVersion = 8,
        AwaitVersion = 9,
        AwaitUpdateModeReconnect = 10,
        RebootingToUpdate = 11,
        AwaitProtocols = 12,
        StartingTransfer = 13,
        Transferring = 14,
        RebootingToOS = 17,
        AwaitFinalReconnect = 18,
    };

    using InstrumentMode = Kappel::Protocol::Ctrl::InstrumentMode;

    static constexpr uint32_t kUnknown = 0xFFFF;
    // How long the instrument may take to come back after a reboot request
    // before the user is told that it has not.
    static constexpr int kReturnNoticeMs = 60000;
    // The message buffer sizes an update works with, as the instrument
    // reports its own: room for the largest request with some data in a
    // chunk, and far more than the largest frame (a chunk is at most 64 KiB),
    // so that a wild size never becomes an allocation.
    static constexpr uint32_t kMinBufferSize = 64;
    static constexpr uint32_t kMaxBufferSize = 1024 * 1024;

    CUpdateEngine(IUpdateObserver* observer, Dromund::Port::CInstrumentPort* usbPort);
    ~CUpdateEngine() override;

    bool ValidateImage(const uint8_t* data, uint32_t size);
    bool StartUpdate(const uint8_t* data, uint32_t size);
    bool IsBusy() const { return state != Idle && state != Stopped; }
    // Whether state is part of a reboot, when the instrument leaves the bus
    // and is awaited back.
    static bool AwaitsReturn(int state);
    // The terminal front end waits as long as it waits for an instrument.
    void SetReturnNoticeMs(int milliseconds) { returnNoticeMs = milliseconds; }

    // Where an update stands, for tests: the image-transfer client's failures
    // leave the engine in Transferring.
    int GetState() const { return state; }
    bool HasTransferFailed() const;
    // The image-transfer client began to erase and has not closed the
    // transfer: the instrument's flash holds no complete OS.
    bool HasChangedFlash() const;
    // The version and build the instrument reported for one of its
    // programs; kUnknown each until it has told, or when it could not.
    std::pair<uint32_t, uint32_t> GetModeVersion(InstrumentMode mode) const;

    static wxString ModeName(uint32_t mode);
    static wxString FormatVersion(uint32_t version, uint32_t build);

    void OnConnect() override;
    void OnDisconnect() override;
    void OnError(const Kappel::Port::CPortError& error) override;

    void OnRpyVersionSpec(const Kappel::Protocol::Ctrl::CRpyVersionSpec& message) override;
    void OnRpyProtocol(const Kappel::Protocol::Ctrl::CRpyProtocol& message) override;
    void OnRpyVersion(const Kappel::Protocol::Ctrl::CRpyVersion& message) override;

    virtual void OnInstrumentConnected(uint32_t version, uint32_t build);
    virtual void OnInstrumentDisconnected();

    void ITProtocolFinished(bool ok) override;

protected:
    void OnTimeout() override;

private:
    struct ModeVersion {
        uint32_t version = kUnknown;
        uint32_t build = kUnknown;
    };

    void SetState(int next);
    bool PrepareSession();
    void SendMessage(Kappel::Port::CMsgBase& message);
    void QueryModeVersion(uint32_t mode, State next);
    void QueryVersion();
    void SendReboot(uint32_t mode);
    void OnModeVersion(uint32_t mode, const Kappel::Protocol::Ctrl::CRpyVersionSpec& message);
    void EndVersionChain();
    void ReportVersionSummary();
    void StateBroken(const char* what);
    // Enters Stopped and tells how the update ended; call after the
    // failure's text.
    void EnterStopped(FailureCause cause);
    void EnterStopped(const UpdateEnd& end);
    // Tells the observer how the update ended, once for each update; the
    // instrument not coming back is told without ending it.
    void TellEnd(UpdateEnd end);
    // Once the end of an update has been told nothing more is said until
    // the instrument is plugged in again: a later text would take the place
    // of the end's reason and next step. Enters Stopped without a word then,
    // and says whether it did.
    bool StoppedAfterTheEnd();
    wxString InstrumentName() const;

    bool uiProtocolV1 = false;
    uint32_t itVersion = 1;
    std::array<ModeVersion, Kappel::Protocol::Ctrl::ModeCount> modeVersions{};
    int state = Idle;
    IUpdateObserver* observer;
    Dromund::Port::CInstrumentPort* usbPort;
    std::unique_ptr<CITProtocol> itClient;
    int rebootAttempts = 0;
    uint32_t imageSize = 0;
    const uint8_t* imageData = nullptr;
    uint32_t expectedVersion = kUnknown;
    uint32_t expectedBuild = kUnknown;
    uint32_t sendBufferSize = 0;
    std::vector<uint8_t> sendBuffer;
    int returnNoticeMs = kReturnNoticeMs;
    bool endTold = false;

    // What the image-transfer client says goes to the observer; how it
    // failed goes through the engine, which tells each end once.
    class CClientReports : public IUpdateObserver {
    public:
        explicit CClientReports(CUpdateEngine& engine) : engine(engine) {}
        void SetProgress(int percent) override { engine.observer->SetProgress(percent); }
        void ShowMessage(TextKind kind, const wxString& text) override { engine.observer->ShowMessage(kind, text); }
        void ShowStatus(TextKind kind, const wxString& text) override { engine.observer->ShowStatus(kind, text); }
        void ShowImageVersion(const wxString& text) override { engine.observer->ShowImageVersion(text); }
        void EnableUpdate(bool enable) override { engine.observer->EnableUpdate(enable); }
        void ShowVersionSummary(const wxString& text) override { engine.observer->ShowVersionSummary(text); }
        void StateChanged(int, int) override {}
        // The client's failure ends the update only while the engine waits
        // for its transfer.
        void UpdateEnded(const UpdateEnd& end) override
        {
            if (engine.state == Transferring)
                engine.TellEnd(end);
        }

    private:
        CUpdateEngine& engine;
    };
    CClientReports clientReports;
};
