#pragma once

#include "EmbeddedImage.h"
#include "ProgramOptions.h"
#include "SessionLog.h"
#include "TerminalOutput.h"
#include "Transport.h"
#include "UpdateSession.h"
#include "engine/Progress.h"
#include "engine/UpdateEngine.h"
#include "engine/UpdateFinished.h"
#include "platform/power/SleepInhibitor.h"
#include "usb/port/PortUSBEvent.h"
#include "usb/streams/USBEvent.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <memory>
#include <optional>

// The terminal front end: the window's update session without the window.
// It starts the update as soon as the engine allows it, unless the
// instrument runs the same OS already or a newer one, or several instruments
// are connected and none was chosen, and ends with the exit code the command
// line promises: 0 after a verified update or when there was nothing to do;
// 1 when the update failed or was refused, the instrument is held by another
// program or may not be opened, none connected in time or it did not come
// back in that time after a reboot; 2 when several are
// connected; 128 + the signal when interrupted. It keeps the session's log
// and names it when an update fails.
// GUI thread only (the thread of the console event loop).
class CTerminalApp : public wxAppConsole, public IProgress, public IUpdateFinished {
public:
    static constexpr int kExitSuccess = 0;
    static constexpr int kExitFailure = 1;
    static constexpr int kExitChooseInstrument = 2;
    static constexpr int kExitSignalBase = 128;

    explicit CTerminalApp(const ProgramOptions& options);

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    void SetProgress(int percent) override;
    void ShowMessage(const wxString& text) override;
    void ShowStatus(const wxString& text) override;
    void ShowImageVersion(const wxString& text) override;
    void EnableUpdate(bool enable) override;
    void ShowVersionSummary(const wxString& text) override;

    void UpdateFinished() override;
    void UpdateFailed() override;
    void InstrumentNotBack() override;

protected:
    wxAppTraits* CreateTraits() override;

private:
    static void OnSignal(int signal);
    void OnInterrupt(int signal);
    void OnAccessDenied(Dromund::Port::CPortUSBEventEx& event);
    void OnDeviceError(Dromund::USB::CEvent& event);
    void OnPermissionDenied(Dromund::USB::CEvent& event);
    void OnWaitTimeout();
    void StartUpdate();
    bool RefusedSeveralInstruments();
    bool RefusedByVersion();
    void Say(const std::string& text);
    void Finish(int exitCode, const std::string& outcome, const std::string& text);

    ProgramOptions options;
    CSessionLog log;
    std::unique_ptr<ITerminalOutput> output;
    std::unique_ptr<CUpdateSession<CUSBBackend>> session;
    std::optional<EmbeddedImage> image;
    Platform::CSleepInhibitor sleepInhibitor;
    wxTimer waitTimer;
    bool updateStarted = false;
    bool interruptPending = false;
    bool quitting = false;
    int exitCode = kExitSuccess;
};
