#pragma once

#include "DriverCheck.h"
#include "InstallerLaunch.h"
#include "SessionLog.h"
#include "Transport.h"
#include "UpdateSession.h"
#include "engine/Progress.h"
#include "engine/UpdateEngine.h"
#include "platform/power/SleepInhibitor.h"
#include "platform/process/ElevatedLauncher.h"
#include "usb/port/PortUSBEvent.h"
#include "usb/streams/USBEvent.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxGauge;
class wxPanel;
class wxStaticText;

// The program's only window: the logo, the OS version the program carries,
// one status line, a progress bar, the one button and the build number. It
// owns what does the work (the update session) and is the engine's
// IProgress. Shortly after start it checks the installed USB driver
// (below systemRoot; empty: the system itself) and offers to run the driver
// installer, through installerLauncher, which must outlive the window; it
// offers the same when the instrument is refused for lack of permission.
// What it shows and what happens goes into the session log, which must
// outlive the window too. GUI thread only.
class CImageTransferFrame : public wxDialog, public IProgress {
public:
    CImageTransferFrame(const wxString& title, const TransportOptions& transport,
                        Platform::IElevatedLauncher& installerLauncher, CSessionLog& sessionLog,
                        const std::filesystem::path& systemRoot = {}, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);
    ~CImageTransferFrame() override;

    void SetProgress(int percent) override;
    void ShowMessage(const wxString& text) override;
    void ShowStatus(const wxString& text) override;
    void ShowImageVersion(const wxString& text) override;
    void EnableUpdate(bool enable) override;
    void ShowVersionSummary(const wxString& text) override;

    // The engine verified an update: the button now closes the program.
    void UpdateFinished();
    // The engine stopped, or its image transfer failed, after showing why:
    // the system may sleep again, and the status line adds the next step.
    void UpdateFailed();

    void BuildLayout();

    CUSBBackend* GetUSBBackend() const { return &session->GetBackend(); }
    // What the window works with now; null while the driver installer runs.
    bool IsInstallingDriver() const { return installerLaunch.IsRunning(); }
    Dromund::USB::CFactory* GetFactory() const { return session->Factory(); }
    CTracedPortUSB* GetPort() const { return session->Port(); }
    CUpdateEngine* GetEngine() const { return session->Engine(); }
    const Platform::CSleepInhibitor& GetSleepInhibitor() const { return sleepInhibitor; }

private:
    void OnUpdateButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void StartSession();
    void OnStartupTimer(wxTimerEvent& event);
    void OfferDriverInstaller();
    void RunDriverInstaller(const std::string& version);
    void OnInstallerEnded(const DriverCheck::InstallerResult& result);
    void OnPermissionDenied(Dromund::USB::CEvent& event);
    void OnDeviceError(Dromund::USB::CEvent& event);
    void OnAccessDenied(Dromund::Port::CPortUSBEventEx& event);

    void FitStatusLine();
    void AddBuildLabelOutside(wxPanel* panel);
    void SetWindowIcons();

    wxStaticText* statusText = nullptr;
    // The status line's width in the layout; long texts wrap within it.
    int statusWidth = 0;
    wxStaticText* osVersionText = nullptr;
    wxStaticText* buildText = nullptr;
    wxGauge* progressBar = nullptr;
    wxButton* updateButton = nullptr;
    bool updateDone = false;
    // An update failed and the engine has not been ready for a new one since.
    bool updateFailed = false;
    int32_t imageSize = 0;
    const uint8_t* imageData = nullptr;
    wxTimer startupTimer;
    Platform::IElevatedLauncher& installerLauncher;
    CSessionLog& sessionLog;
    const std::filesystem::path systemRoot;
    CInstallerLaunch installerLaunch{*this};
    // The installer put the access rule in place during this run: a refusal
    // now asks for a replug, not for the installer again.
    bool accessRuleInstalled = false;
    bool driverQuestionOpen = false;

    TransportOptions transportOptions;
    // Made with the window; its engine reports through the session log to
    // the window.
    std::unique_ptr<CUpdateSession<CUSBBackend>> session;
    Platform::CSleepInhibitor sleepInhibitor;

    wxDECLARE_EVENT_TABLE();
};
