/*
 * Opens the session log and the update window at start, then forwards the engine's finished and
 * failed reports to that window. The frame pointer ties these together: OnInit sets it, the
 * destroy handler clears it, and both forwarding methods test it first.
 */
#include "ImageTransferApp.h"

#include "ImageTransferFrame.h"
#include "ProgramInfo.h"
#include "SessionRecorder.h"
#include "UserTexts.h"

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

bool CImageTransferApp::OnInit()
{
    CApplication::OnInit();
    // Must exist before the window, which is given a reference to it.
    sessionLog = std::make_unique<CSessionLog>(sessionLogFile);
    RecordSessionStart(*sessionLog, "window");
    if (!sessionLog->Problem().empty())
        std::fprintf(stderr, "tessaly-os-update: %s; the update goes on without it.\n", sessionLog->Problem().c_str());
    try {
        // The constructor throws when the layout cannot be loaded or lacks its panel, button or
        // progress bar.
        frame =
            new CImageTransferFrame(UserTexts::Title(), transportOptions, *installerLauncher, *sessionLog, systemRoot);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tessaly-os-update: cannot build the window: %s\n", error.what());
        return false;
    }
    // The toolkit deletes the window; forget it then, so that a late
    // UpdateFinished or UpdateFailed never reaches a deleted window.
    frame->Bind(wxEVT_DESTROY, &CImageTransferApp::OnFrameDestroyed, this);
    SetTopWindow(frame);
    frame->Show();
    frame->Raise();
    return true;
}

int CImageTransferApp::OnExit()
{
    if (sessionLog)
        sessionLog->Write("end", "the window was closed");
    return CApplication::OnExit();
}

void CImageTransferApp::UpdateFinished()
{
    if (frame != nullptr)
        frame->UpdateFinished();
}

void CImageTransferApp::UpdateFailed()
{
    if (frame != nullptr)
        frame->UpdateFailed();
}

void CImageTransferApp::OnFrameDestroyed(wxWindowDestroyEvent& event)
{
    // Destroy events of child controls travel up to the frame too, so only the frame's own may
    // clear the pointer.
    if (event.GetEventObject() == frame)
        frame = nullptr;
    // Lets other handlers of the same event still run.
    event.Skip();
}

CImageTransferApp& GetImageTransferApp()
{
    return *static_cast<CImageTransferApp*>(wxApp::GetInstance());
}
