#pragma once

#include "DriverCheck.h"

#include <wx/event.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

// Runs the driver installer on a worker thread of its own, so that the
// window goes on drawing while the system asks for the password, and hands
// the result to the GUI thread. GUI thread only; the worker touches nothing
// but the launcher and the installer's files.
class CInstallerLaunch {
public:
    using Ended = std::function<void(const DriverCheck::InstallerResult& result)>;

    // Results are delivered through gui's CallAfter; gui must outlive this.
    explicit CInstallerLaunch(wxEvtHandler& gui);
    // Waits for a run in progress to end.
    ~CInstallerLaunch();
    CInstallerLaunch(const CInstallerLaunch&) = delete;
    CInstallerLaunch& operator=(const CInstallerLaunch&) = delete;

    bool IsRunning() const { return running; }

    // DriverCheck::RunInstaller on the worker; `ended` is called on the GUI
    // thread afterwards. Nothing happens while a run is in progress.
    void Start(Platform::IElevatedLauncher& launcher, const std::string& version,
               const std::filesystem::path& systemRoot, Ended ended);

private:
    wxEvtHandler& gui;
    std::thread worker;
    bool running = false;
};
