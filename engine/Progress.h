#pragma once

#include <wx/string.h>

// The window's status sink: it implements it, and what the engine and its
// clients report reaches it through CProgressReport (ProgressReport.h),
// always on the GUI thread.
class IProgress {
public:
    virtual void SetProgress(int percent) = 0;
    virtual void ShowMessage(const wxString& text) = 0;
    virtual void ShowStatus(const wxString& text) = 0;
    virtual void ShowImageVersion(const wxString& text) = 0;
    virtual void EnableUpdate(bool enable) = 0;
    virtual void ShowVersionSummary(const wxString& text) = 0;
    virtual ~IProgress() = default;
};
