/*
 * Names the program to the desktop, then gathers the options stored beforehand into session
 * settings and opens the update window with them. The settings are filled once, in OnInit, so an
 * option set later does not reach the window. The frame pointer does not own the window: the
 * toolkit deletes it, and the destroy handler then clears the pointer.
 */
#include "ImageTransferApp.h"

#include "DesktopIdentity.h"
#include "ImageTransferFrame.h"
#include "session/ProgramInfo.h"
#include "session/SessionRecorder.h"
#include "session/UserTexts.h"

#include <cstdio>
#include <exception>

wxIMPLEMENT_CLASS(CImageTransferApp, Dromund::CApplication);

wxBEGIN_EVENT_TABLE(CImageTransferApp, Dromund::CApplication)
wxEND_EVENT_TABLE()

CImageTransferApp::CImageTransferApp()
    : CApplication(UserTexts::Title(), ProgramInfo::kProgramVersion, ProgramInfo::kBuildNumber,
                   ProgramInfo::kProgramRevision)
{
}

bool CImageTransferApp::Initialize(int& argc, wxChar** argv)
{
    DesktopIdentity::NameTheProgram();
    return CApplication::Initialize(argc, argv);
}

bool CImageTransferApp::OnInit()
{
    CApplication::OnInit();
    SessionSettings settings;
    settings.transport = transportOptions;
    settings.systemRoot = systemRoot;
    settings.logFile = sessionLogFile;
    settings.frontEnd = "window";
    settings.commandLine = commandLine;
    try {
        frame = new CImageTransferFrame(UserTexts::Title(), settings, *installerLauncher);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tessaly-os-update: cannot build the window: %s\n", error.what());
        // Returning false makes the toolkit quit without entering the event loop.
        return false;
    }
    // The toolkit deletes the window; forget it then.
    frame->Bind(wxEVT_DESTROY, &CImageTransferApp::OnFrameDestroyed, this);
    SetTopWindow(frame);
    frame->Show();
    frame->Raise();
    return true;
}

void CImageTransferApp::OnFrameDestroyed(wxWindowDestroyEvent& event)
{
    // Destroy events of child windows propagate up to the frame too, so only the frame's own may
    // clear the pointer.
    if (event.GetEventObject() == frame)
        frame = nullptr;
    event.Skip();
}

CImageTransferApp& GetImageTransferApp()
{
    return *static_cast<CImageTransferApp*>(wxApp::GetInstance());
}
