#pragma once

#include "Application.h"
#include "platform/process/ElevatedLauncher.h"
#include "session/USBBackend.h"

#include <filesystem>
#include <memory>
#include <string>

class CImageTransferFrame;

// This program's application object: builds and shows the update window.
class CImageTransferApp : public Dromund::CApplication {
public:
    CImageTransferApp();

    // Before OnInit: where the window's instrument comes from.
    void SetTransportOptions(const TransportOptions& options) { transportOptions = options; }
    // Before OnInit: where the session's log goes; empty for the default place.
    void SetSessionLogFile(const std::string& file) { sessionLogFile = file; }
    // Before OnInit: the command line as given, for the session log.
    void SetCommandLine(const std::string& text) { commandLine = text; }
    // Before OnInit: how the window starts the driver installer (tests run
    // it without elevation). It must outlive the window.
    void SetDriverInstallerLauncher(Platform::IElevatedLauncher& launcher) { installerLauncher = &launcher; }
    // Before OnInit: where the window looks for the installed driver and the
    // driver installer (tests give a temporary root); empty: the system.
    void SetSystemRoot(const std::filesystem::path& root) { systemRoot = root; }

    // Names the program to GTK before the toolkit starts GTK.
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;

    CImageTransferFrame* GetFrame() const { return frame; }

private:
    void OnFrameDestroyed(wxWindowDestroyEvent& event);

    CImageTransferFrame* frame = nullptr;
    TransportOptions transportOptions;
    std::string sessionLogFile;
    std::string commandLine;
    Platform::CElevatedLauncher elevatedLauncher;
    Platform::IElevatedLauncher* installerLauncher = &elevatedLauncher;
    std::filesystem::path systemRoot;

    wxDECLARE_CLASS(CImageTransferApp);
    wxDECLARE_EVENT_TABLE();
};

// The running application object; only valid while a CImageTransferApp runs.
CImageTransferApp& GetImageTransferApp();
