#pragma once

#include "engine/UpdateEngine.h"
#include "engine/UpdateObserver.h"
#include "session/SessionView.h"

#include <chrono>
#include <string>

// When the phases of an update began and how it ended, as a benchmark
// follows them: ready once the button may be pressed, the transfer from the
// engine's Transferring to its reboot into the OS, the sending phase from
// "Sending update..." on, and the verified updates counted.
struct UpdateTimeline {
    using Clock = std::chrono::steady_clock;

    void Report(TextKind kind, const wxString& text)
    {
        if (kind == TextKind::Progress && text == "Sending update...")
            sendingStart = Clock::now();
    }
    void State(int to)
    {
        if (to == CUpdateEngine::Transferring)
            transferStart = Clock::now();
        else if (to == CUpdateEngine::RebootingToOS)
            transferEnd = Clock::now();
    }
    void Ended(bool verifiedNow, const std::string& why)
    {
        if (verifiedNow)
            ++verified;
        else
            failure = why;
    }

    bool enabled = false;
    int verified = 0;
    std::string failure;
    Clock::time_point transferStart;
    Clock::time_point sendingStart;
    Clock::time_point transferEnd;
};

// The timeline of an engine of the benchmark's own.
class CTimedEngineObserver : public IUpdateObserver {
public:
    void SetProgress(int) override {}
    void ShowMessage(TextKind kind, const wxString& text) override { timeline.Report(kind, text); }
    void ShowStatus(TextKind kind, const wxString& text) override { timeline.Report(kind, text); }
    void ShowImageVersion(const wxString&) override {}
    void EnableUpdate(bool enable) override { timeline.enabled = enable; }
    void ShowVersionSummary(const wxString&) override {}
    void StateChanged(int, int to) override { timeline.State(to); }
    void UpdateEnded(const UpdateEnd& end) override
    {
        timeline.Ended(end.verified, "the update failed (cause " + std::to_string(static_cast<int>(end.cause)) + ")");
    }

    UpdateTimeline timeline;
};

// The timeline of an update session's engine, as its view.
class CTimedSessionView : public ISessionView {
public:
    void SetProgress(int) override {}
    void ShowMessage(TextKind kind, const wxString& text) override { timeline.Report(kind, text); }
    void ShowStatus(TextKind kind, const wxString& text) override { timeline.Report(kind, text); }
    void ShowImageVersion(const wxString&) override {}
    void EnableUpdate(bool enable) override { timeline.enabled = enable; }
    void ShowVersionSummary(const wxString&) override {}
    void StateChanged(int, int to) override { timeline.State(to); }
    void Traffic(bool, const nlohmann::ordered_json&) override {}
    void InstrumentChosen(const nlohmann::ordered_json&, const std::string&) override {}
    void Candidate(const nlohmann::ordered_json&, const std::string&) override {}
    void InstrumentInUse() override {}
    void PermissionDenied(const std::string&) override {}
    void InstrumentsConnected(const std::string&, size_t) override {}
    void SessionEnded(const SessionOutcome& outcome) override
    {
        timeline.Ended(outcome.kind == SessionOutcome::Kind::Updated, outcome.reason);
    }

    UpdateTimeline timeline;
};
