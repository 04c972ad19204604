#include "BatchJson.h"

CBatchJson::CBatchJson(std::FILE* out, Verbosity verbosity) : out(out), verbosity(verbosity), own(out, verbosity) {}

ITerminalOutput& CBatchJson::Instrument(const std::string& serialNumber)
{
    std::unique_ptr<CJsonEvents>& events = instruments[serialNumber];
    if (!events)
        events = std::make_unique<CJsonEvents>(out, verbosity, serialNumber);
    return *events;
}

void CBatchJson::Text(TextKind kind, const std::string& text)
{
    own.Text(kind, text);
}

void CBatchJson::Summary(const BatchOutcome& outcome)
{
    own.Summary(outcome);
}
