#pragma once

#include <wx/string.h>

// The window's controls as the frame's code that shows the session's reports
// sees them: the progress bar, the status line, the version labels and the
// button. GUI thread only.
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
