#pragma once

#include "Progress.h"
#include "engine/UpdateEngine.h"
#include "platform/process/ElevatedLauncher.h"
#include "session/DriverCheck.h"
#include "session/InstallerLaunch.h"
#include "session/SessionView.h"
#include "session/UpdateSession.h"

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
// a progress bar, one status line (and, with several instruments connected,
// the serial number of the one it updates), the one button and the build
// number. It is a view over its update session (which it owns) and the
// session's IProgress: everything the engine reports reaches its controls
// through that.
// Shortly after start it asks the session's driver check and offers to run
// the driver installer, through installerLauncher, which must outlive the
// window; it offers the same when the instrument is refused for lack of
// permission. GUI thread only.
class CImageTransferFrame : public wxDialog, public IProgress, private ISessionView {
public:
    CImageTransferFrame(const wxString& title, const SessionSettings& settings,
                        Platform::IElevatedLauncher& installerLauncher, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);
    ~CImageTransferFrame() override;

    void SetProgress(int percent) override;
    void ShowMessage(const wxString& text) override;
    void ShowStatus(const wxString& text) override;
    void ShowImageVersion(const wxString& text) override;
    void EnableUpdate(bool enable) override;
    void ShowVersionSummary(const wxString& text) override;

    void BuildLayout();

    CUSBBackend* GetUSBBackend() const { return &static_cast<CUSBBackend&>(session->Backend()); }
    // What the window works with now; null while the driver installer runs.
    bool IsInstallingDriver() const { return installerLaunch.IsRunning(); }
    Dromund::USB::CFactory* GetFactory() const { return session->Factory(); }
    CTracedPortUSB* GetPort() const { return session->Port(); }
    CUpdateEngine* GetEngine() const { return session->Engine(); }
    CUpdateSession& GetSession() const { return *session; }
    const Platform::CSleepInhibitor& GetSleepInhibitor() const { return session->SleepInhibitor(); }

private:
    // What the session reports; texts reach the IProgress side without their
    // kind, except warnings, which go where whoever started the program can
    // read them.
    void ShowMessage(TextKind kind, const wxString& text) override;
    void ShowStatus(TextKind kind, const wxString& text) override;
    void StateChanged(int from, int to) override;
    void Traffic(bool sent, const nlohmann::ordered_json& frame) override;
    void InstrumentChosen(const nlohmann::ordered_json& identity, const std::string& description) override;
    void Candidate(const nlohmann::ordered_json& identity, const std::string& description) override;
    void InstrumentInUse() override;
    void PermissionDenied(const std::string& text) override;
    // With several connected, the serial number of the one it updates.
    void InstrumentsConnected(const std::string& serialNumber, size_t count) override;
    void SessionEnded(const SessionOutcome& outcome) override;

    // The engine verified an update: the button now closes the program.
    void UpdateFinished();
    // The update failed after the engine said why: the status line adds the
    // plain reason where the engine's words were not, the next step and
    // where the log is.
    void UpdateFailed(const SessionOutcome& outcome);

    void OnUpdateButton(wxCommandEvent& event);
    void OnOpenLogFolder(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnStartupTimer(wxTimerEvent& event);
    void OfferDriverInstaller();
    void RunDriverInstaller(const std::string& version);
    void OnInstallerEnded(const DriverCheck::InstallerResult& result);

    // Replaces the status line, whatever it holds.
    void SetStatusLine(const wxString& text);
    // Gives each label the lines GTK breaks its text into.
    void FitLabels();
    // Below the status line: the log's path, to select and copy, and the
    // button that opens its folder; or nothing (an empty path).
    void ShowLogPath(const std::string& path);
    // What a failure left on the status line is no longer news.
    void ClearFailure();
    void AddBuildLabelOutside(wxPanel* panel);
    void SetWindowIcons();
    void SetLogoBitmaps();

    wxStaticText* statusText = nullptr;
    // The status line's width in the layout; long texts wrap within it.
    int statusWidth = 0;
    wxStaticText* logPathText = nullptr;
    wxButton* openLogFolderButton = nullptr;
    std::filesystem::path logFolder;
    wxStaticText* osVersionText = nullptr;
    wxStaticText* serialText = nullptr;
    wxStaticText* buildText = nullptr;
    wxGauge* progressBar = nullptr;
    wxButton* updateButton = nullptr;
    bool updateDone = false;
    // The status line holds a failure's reason, next step and log: no text
    // shown through ShowMessage or ShowStatus takes their place until an
    // instrument is plugged in again, the next update is enabled or the
    // driver installer takes the line over.
    bool failureShown = false;
    wxTimer startupTimer;
    Platform::IElevatedLauncher& installerLauncher;
    const std::filesystem::path systemRoot;
    CInstallerLaunch installerLaunch{*this};
    // The installer put the access rule in place during this run: a refusal
    // now asks for a replug, not for the installer again.
    bool accessRuleInstalled = false;
    bool driverQuestionOpen = false;

    // Made with the window and started once its controls are there.
    std::unique_ptr<CUpdateSession> session;

    wxDECLARE_EVENT_TABLE();
};
