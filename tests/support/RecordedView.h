#pragma once

#include "session/SessionView.h"

#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// A front end that remembers everything a session showed it, in order:
// "message: ...", "status: ...", "image: ...", "enable: 1", "summary: ...",
// and each outcome where it came, "outcome: failed (lost-contact)"; apart,
// every progress value, the kind of each text and every outcome whole.
class RecordedView : public ISessionView {
public:
    void SetProgress(int percent) override { progress.push_back(percent); }
    void ShowMessage(TextKind kind, const wxString& text) override { Log("message: " + text, kind); }
    void ShowStatus(TextKind kind, const wxString& text) override { Log("status: " + text, kind); }
    void ShowImageVersion(const wxString& text) override { Log("image: " + text); }
    void EnableUpdate(bool enable) override
    {
        enabled = enable;
        Log(enable ? "enable: 1" : "enable: 0");
    }
    void ShowVersionSummary(const wxString& text) override { Log("summary: " + text); }
    void StateChanged(int, int to) override { states.push_back(to); }
    void Traffic(bool, const nlohmann::ordered_json&) override {}
    void InstrumentChosen(const nlohmann::ordered_json& identity, const std::string&) override
    {
        starting.push_back(identity);
    }
    void Candidate(const nlohmann::ordered_json& identity, const std::string&) override
    {
        candidates.push_back(identity);
    }
    void InstrumentInUse() override { ++inUse; }
    void PermissionDenied(const std::string& text) override { permissionDenied.push_back(text); }
    void InstrumentsConnected(const std::string& serialNumber, size_t count) override
    {
        connected.push_back(serialNumber + " of " + std::to_string(count));
    }
    void SessionEnded(const SessionOutcome& outcome) override
    {
        outcomes.push_back(outcome);
        std::string line = std::string("outcome: ") + OutcomeName(outcome.kind);
        if (const char* failure = FailureName(outcome))
            line += std::string(" (") + failure + ")";
        Log(line);
    }

    bool Saw(const std::string& entry) const
    {
        for (const std::string& line : log) {
            if (line == entry)
                return true;
        }
        return false;
    }
    std::string Last() const { return log.empty() ? std::string() : log.back(); }
    // The last text shown (a message or a status).
    std::string LastText() const
    {
        for (auto line = log.rbegin(); line != log.rend(); ++line) {
            if (line->rfind("message: ", 0) == 0 || line->rfind("status: ", 0) == 0)
                return *line;
        }
        return {};
    }
    // The texts (messages and statuses) shown after the first outcome, one a
    // line; empty when nothing was said after it.
    std::string TextsAfterTheOutcome() const
    {
        std::string after;
        bool ended = false;
        for (const std::string& line : log) {
            if (ended && (line.rfind("message: ", 0) == 0 || line.rfind("status: ", 0) == 0))
                after += "\n  " + line;
            ended = ended || line.rfind("outcome: ", 0) == 0;
        }
        return after;
    }
    std::optional<TextKind> KindOf(const std::string& entry) const
    {
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i] == entry)
                return kinds[i];
        }
        return std::nullopt;
    }
    // Everything shown, one entry a line, for a failing case.
    std::string Said() const
    {
        std::string all;
        for (const std::string& line : log)
            all += "\n  " + line;
        return all;
    }
    void Reset() { *this = RecordedView(); }

    std::vector<std::string> log;
    std::vector<std::optional<TextKind>> kinds;
    std::vector<int> progress;
    std::vector<int> states;
    std::vector<nlohmann::ordered_json> starting;
    std::vector<nlohmann::ordered_json> candidates;
    std::vector<std::string> permissionDenied;
    // "TSY-0245-0001 of 2", as told: the session's instrument of how many.
    std::vector<std::string> connected;
    std::vector<SessionOutcome> outcomes;
    int inUse = 0;
    bool enabled = false;

private:
    void Log(const wxString& line, std::optional<TextKind> kind = std::nullopt)
    {
        log.push_back(line.utf8_string());
        kinds.push_back(kind);
    }
};

}  // namespace TestSupport
