/*
 * Keeps one installer run at a time: the running flag changes only on the GUI thread, set by Start
 * and cleared by the call the worker queues there.
 */
#include "InstallerLaunch.h"

CInstallerLaunch::CInstallerLaunch(wxEvtHandler& gui) : gui(gui) {}

CInstallerLaunch::~CInstallerLaunch()
{
    if (worker.joinable())
        worker.join();
}

void CInstallerLaunch::Start(Platform::IElevatedLauncher& launcher, const std::string& version,
                             const std::filesystem::path& systemRoot, Ended ended)
{
    if (running)
        return;
    // A finished run leaves its thread joinable, and assigning over a joinable std::thread would
    // terminate the program.
    if (worker.joinable())
        worker.join();
    running = true;
    worker = std::thread([this, &launcher, version, systemRoot, ended = std::move(ended)] {
        const DriverCheck::InstallerResult result = DriverCheck::RunInstaller(launcher, version, systemRoot);
        gui.CallAfter([this, result, ended] {
            running = false;
            ended(result);
        });
    });
}
