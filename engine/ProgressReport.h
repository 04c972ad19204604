#pragma once

#include "Progress.h"
#include "UpdateObserver.h"

// The window's side of what the engine reports: its IProgress takes every
// text without the kind, and no state changes.
class CProgressReport : public IUpdateReport {
public:
    explicit CProgressReport(IProgress& progress) : progress(progress) {}

    void SetProgress(int percent) override { progress.SetProgress(percent); }
    void ShowMessage(TextKind, const wxString& text) override { progress.ShowMessage(text); }
    void ShowStatus(TextKind, const wxString& text) override { progress.ShowStatus(text); }
    void ShowImageVersion(const wxString& text) override { progress.ShowImageVersion(text); }
    void EnableUpdate(bool enable) override { progress.EnableUpdate(enable); }
    void ShowVersionSummary(const wxString& text) override { progress.ShowVersionSummary(text); }
    void StateChanged(int, int) override {}

private:
    IProgress& progress;
};
