/*
 * Writes a session as JSON lines, each passing through Emit, which adds the time, flushes, and
 * drops whatever comes after the result. The constructor emits the start event before a callback
 * can add another, and the callbacks apply the verbosity before they emit. Result and UsageError
 * build the same set of keys and then set the finished flag, which closes the stream for good.
 */
#include "JsonEvents.h"

#include "JsonDocuments.h"
#include "session/TimeStamp.h"

CJsonEvents::CJsonEvents(std::FILE* out, Verbosity verbosity) : out(out), verbosity(verbosity)
{
    Emit("start", ProgramFields());
}

namespace {

const char* KindName(TextKind kind)
{
    switch (kind) {
    case TextKind::Error:
        return "error";
    case TextKind::Warning:
    case TextKind::Notice:
        return "warning";
    default:
        // NextStep ends up here as well, so a script has to recognise it by its role, not its
        // kind.
        return "info";
    }
}

const char* RoleName(TextKind kind)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later; the return after the switch covers values outside the list.
    switch (kind) {
    case TextKind::Progress:
        return "progress";
    case TextKind::Status:
    case TextKind::Verdict:
        return "status";
    case TextKind::Warning:
        return "warning";
    case TextKind::Notice:
        return "notice";
    case TextKind::Error:
        return "error";
    case TextKind::NextStep:
        return "next-step";
    }
    return "status";
}

nlohmann::ordered_json TextOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
}

nlohmann::ordered_json ErrorJson(const SessionOutcome& outcome)
{
    const char* failure = FailureName(outcome);
    // A null name means the outcome is no failure, and the result's "error" becomes null.
    if (failure == nullptr)
        return nullptr;
    nlohmann::ordered_json error = {{"kind", failure}};
    error["portError"] = outcome.portError ? nlohmann::ordered_json(outcome.portError->code) : nlohmann::ordered_json();
    error["systemError"] =
        outcome.portError ? nlohmann::ordered_json(outcome.portError->detail) : nlohmann::ordered_json();
    // The test is for presence, not value: a result code of 0 is written as 0, not as null.
    error["resultCode"] = outcome.resultCode ? nlohmann::ordered_json(*outcome.resultCode) : nlohmann::ordered_json();
    error["reply"] = TextOrNull(outcome.reply);
    error["osIncomplete"] = outcome.osIncomplete;
    return error;
}

}  // namespace

void CJsonEvents::Text(TextKind kind, const std::string& text)
{
    const bool information = kind == TextKind::Progress || kind == TextKind::Status || kind == TextKind::Verdict;
    // Warnings, errors and next steps still pass when quiet.
    if (verbosity == Verbosity::Quiet && (information || kind == TextKind::Notice))
        return;
    Emit("text", {{"kind", KindName(kind)}, {"role", RoleName(kind)}, {"text", text}});
}

// A script never sees progress go backwards: the engine's step back from the
// erase's 50 to the transfer's 30 is kept at the furthest value.
void CJsonEvents::Progress(int value)
{
    // percent starts at -1, so a first value of 0 is emitted. After 50, a 30 or a second 50 is
    // dropped and 51 goes out.
    if (verbosity == Verbosity::Quiet || value <= percent)
        return;
    percent = value;
    Emit("progress", {{"percent", value}});
}

void CJsonEvents::State(int state, const std::string& name)
{
    if (verbosity != Verbosity::Quiet)
        Emit("state", {{"state", state}, {"name", name}});
}

void CJsonEvents::Traffic(bool sent, const nlohmann::ordered_json& frame)
{
    if (verbosity == Verbosity::Verbose)
        Emit(sent ? "sent" : "received", {{"frame", frame}});
}

void CJsonEvents::Instrument(const nlohmann::ordered_json& identity, const std::string&)
{
    if (verbosity != Verbosity::Quiet)
        Emit("instrument", identity);
}

void CJsonEvents::Candidate(const nlohmann::ordered_json& identity, const std::string&)
{
    Emit("instrument", identity);
}

void CJsonEvents::Result(const SessionOutcome& outcome)
{
    // The same texts as the terminal prints, in the same order, for a script
    // that follows the text events; the result carries them too.
    if (!outcome.reasonShown && !outcome.reason.empty())
        Text(TextKind::Error, outcome.reason);
    // Both texts must go out before the result event, since Emit drops what follows it. Text
    // filters neither kind when quiet.
    if (!outcome.nextStepShown && !outcome.nextStep.empty())
        Text(TextKind::NextStep, outcome.nextStep);
    nlohmann::ordered_json fields = {
        {"exitCode", outcome.exitCode}, {"outcome", OutcomeName(outcome.kind)}, {"text", outcome.text}};
    fields["log"] = TextOrNull(outcome.logPath);
    // The outcome holds a text here; a script gets only whether there is one.
    fields["logIncomplete"] = !outcome.logIncomplete.empty();
    fields["reason"] = TextOrNull(outcome.reason);
    fields["nextStep"] = TextOrNull(outcome.nextStep);
    fields["error"] = ErrorJson(outcome);
    fields["instrument"] = outcome.instrument.value_or(nlohmann::ordered_json());
    fields["versionBefore"] = OsVersionJson(outcome.versionBefore);
    fields["versionAfter"] = OsVersionJson(outcome.versionAfter);
    fields["image"] = OsVersionJson(outcome.image);
    Emit("result", fields);
    // Set after Emit, which would otherwise drop the result itself.
    finished = true;
}

void CJsonEvents::UsageError(const std::string& text, const std::string& nextStep)
{
    // Keeps the keys of Result, so a script can read either result the same way; a field added
    // there belongs here too.
    nlohmann::ordered_json fields = {{"exitCode", kExitUsage}, {"outcome", "usage-error"}, {"text", text}};
    fields["log"] = nullptr;
    fields["logIncomplete"] = false;
    fields["reason"] = text;
    fields["nextStep"] = nextStep;
    // Mirrors the keys of ErrorJson, with null where no instrument was involved.
    fields["error"] = {{"kind", "usage"},       {"portError", nullptr}, {"systemError", nullptr},
                       {"resultCode", nullptr}, {"reply", nullptr},     {"osIncomplete", false}};
    for (const char* field : {"instrument", "versionBefore", "versionAfter", "image"})
        fields[field] = nullptr;
    Emit("result", fields);
    finished = true;
}

void CJsonEvents::Emit(const char* event, const nlohmann::ordered_json& fields)
{
    // A second result is dropped silently as well.
    if (finished)
        return;
    // ordered_json keeps insertion order, so time and event lead each line. A field with either
    // name would overwrite it.
    nlohmann::ordered_json line = {{"time", TimeStamp()}, {"event", event}};
    for (const auto& item : fields.items())
        line[item.key()] = item.value();
    // An indent of -1 keeps the object on one line, and line breaks inside texts are escaped.
    // Invalid UTF-8 is replaced; the default handler would throw.
    std::fprintf(out, "%s\n", line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    // Flushed at each event so that a script reading through a pipe sees it at once, not when the
    // buffer fills.
    std::fflush(out);
}
