/*
 * Relays what a session reports to one output, turning wxString texts into UTF-8 on the way.
 * Messages and statuses share one path, where verdicts are held back, since the outcome passed on
 * at the end brings the result line. The output is borrowed and must outlive the view.
 */
#include "TerminalView.h"

#include "session/SessionRecorder.h"

namespace {

std::string Text(const wxString& text)
{
    return text.utf8_string();
}

}  // namespace

CTerminalView::CTerminalView(ITerminalOutput& output, Ended ended) : output(output), ended(std::move(ended)) {}

void CTerminalView::SetProgress(int percent)
{
    output.Progress(percent);
}

void CTerminalView::ShowMessage(TextKind kind, const wxString& text)
{
    // The result line says it, and last.
    if (kind != TextKind::Verdict)
        output.Text(kind, Text(text));
}

void CTerminalView::ShowStatus(TextKind kind, const wxString& text)
{
    ShowMessage(kind, text);
}

void CTerminalView::ShowImageVersion(const wxString& text)
{
    output.Text(TextKind::Status, "OS to install: " + Text(text));
}

// The terminal has no button to enable or disable.
void CTerminalView::EnableUpdate(bool) {}

void CTerminalView::ShowVersionSummary(const wxString& text)
{
    if (!text.empty())
        output.Text(TextKind::Status, "Instrument: " + Text(text));
}

void CTerminalView::StateChanged(int, int to)
{
    output.State(to, EngineStateName(to));
}

void CTerminalView::Traffic(bool sent, const nlohmann::ordered_json& frame)
{
    output.Traffic(sent, frame);
}

void CTerminalView::InstrumentChosen(const nlohmann::ordered_json& identity, const std::string& description)
{
    output.Instrument(identity, description);
}

void CTerminalView::Candidate(const nlohmann::ordered_json& identity, const std::string& description)
{
    output.Candidate(identity, description);
}

void CTerminalView::SessionEnded(const SessionOutcome& outcome)
{
    output.Result(outcome);
    // Calling an empty std::function throws std::bad_function_call, so ended must hold a target.
    ended(outcome);
}
