#include "BatchLines.h"

#include "BatchSummary.h"

CBatchLines::CBatchLines(std::FILE* out, std::FILE* err, Verbosity verbosity)
    : out(out), err(err), verbosity(verbosity), own(out, err, false, verbosity)
{
}

ITerminalOutput& CBatchLines::Instrument(const std::string& serialNumber)
{
    std::unique_ptr<CTerminalDisplay>& display = instruments[serialNumber];
    if (!display)
        display = std::make_unique<CTerminalDisplay>(out, err, false, verbosity, serialNumber + ": ");
    return *display;
}

void CBatchLines::Text(TextKind kind, const std::string& text)
{
    own.Text(kind, text);
}

void CBatchLines::Summary(const BatchOutcome& outcome)
{
    if (!outcome.rows.empty()) {
        std::fputs(BatchSummaryTable(outcome).c_str(), out);
        std::fflush(out);
    }
    if (outcome.ended) {
        own.Result(*outcome.ended);
        return;
    }
    std::fprintf(outcome.exitCode == 0 ? out : err, "%s\n", outcome.text.c_str());
    std::fflush(outcome.exitCode == 0 ? out : err);
}
