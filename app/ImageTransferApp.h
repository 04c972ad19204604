#pragma once

#include "Application.h"
#include "Transport.h"
#include "engine/UpdateFinished.h"

class CImageTransferFrame;

// This program's application object: builds and shows the update window and
// passes the engine's verified update on to it.
class CImageTransferApp : public Dromund::CApplication, public IUpdateFinished {
public:
    CImageTransferApp();

    // Before OnInit: where the window's instrument comes from.
    void SetTransportOptions(const TransportOptions& options) { transportOptions = options; }

    bool OnInit() override;
    int OnExit() override;

    void UpdateFinished() override;

    CImageTransferFrame* GetFrame() const { return frame; }

private:
    void OnFrameDestroyed(wxWindowDestroyEvent& event);

    CImageTransferFrame* frame = nullptr;
    TransportOptions transportOptions;

    wxDECLARE_CLASS(CImageTransferApp);
    wxDECLARE_EVENT_TABLE();
};

// The running application object; only valid while a CImageTransferApp runs.
CImageTransferApp& GetImageTransferApp();
