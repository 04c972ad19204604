/*
 * Turns each event into one line of JSON. The public methods decide by verbosity whether to speak
 * and gather the fields; Emit puts the time and the event's name in front and writes the line.
 * Result sets `finished` after its own line, and from then on Emit drops everything.
 */
#include "JsonEvents.h"

#include "TimeStamp.h"

CJsonEvents::CJsonEvents(std::FILE* out, Verbosity verbosity) : out(out), verbosity(verbosity) {}

void CJsonEvents::Text(TextKind kind, const std::string& text)
{
    if (verbosity == Verbosity::Quiet && kind != TextKind::Error)
        return;
    const char* kindName = kind == TextKind::Error ? "error" : kind == TextKind::Warning ? "warning" : "info";
    Emit("text", {{"kind", kindName}, {"text", text}});
}

void CJsonEvents::Progress(int value)
{
    // `percent` starts at -1, so a first 0 is printed; 42, 42, 43 gives two lines.
    if (verbosity == Verbosity::Quiet || value == percent)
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

void CJsonEvents::Result(const TerminalResult& result)
{
    nlohmann::ordered_json fields = {{"exitCode", result.exitCode}, {"outcome", result.outcome}, {"text", result.text}};
    // A default-constructed value is JSON null, so the key is present either way.
    fields["log"] = result.logPath.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(result.logPath);
    Emit("result", fields);
    finished = true;
}

void CJsonEvents::Emit(const char* event, const nlohmann::ordered_json& fields)
{
    if (finished)
        return;
    nlohmann::ordered_json line = {{"time", TimeStamp()}, {"event", event}};
    // A field named "time" or "event" would overwrite the one set above.
    for (const auto& item : fields.items())
        line[item.key()] = item.value();
    // Indent -1 keeps the object on one line. By default dump throws on invalid UTF-8; `replace`
    // writes a substitute character instead.
    std::fprintf(out, "%s\n", line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    std::fflush(out);
}
