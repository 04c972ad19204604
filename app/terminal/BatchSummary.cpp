#include "BatchSummary.h"

#include "session/VersionText.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr size_t kColumns = 5;
using Row = std::array<std::string, kColumns>;

std::string Version(const std::optional<OsVersion>& os)
{
    return os && os->version != kUnknownVersion ? VersionWithBuild(*os) : "-";
}

std::string OutcomeText(const SessionOutcome& outcome)
{
    std::string text = OutcomeName(outcome.kind);
    if (const char* failure = FailureName(outcome); failure != nullptr && text != failure)
        text += std::string(" (") + failure + ")";
    return text;
}

}  // namespace

std::string BatchSummaryTable(const BatchOutcome& outcome)
{
    std::vector<Row> rows = {{"INSTRUMENT", "BEFORE", "AFTER", "OUTCOME", "LOG"}};
    for (const BatchRow& row : outcome.rows)
        rows.push_back({row.serialNumber.empty() ? row.path : row.serialNumber, Version(row.outcome.versionBefore),
                        Version(row.outcome.versionAfter), OutcomeText(row.outcome),
                        row.outcome.logPath.empty() ? "-" : row.outcome.logPath});
    std::array<size_t, kColumns> widths{};
    for (const Row& row : rows)
        for (size_t column = 0; column < kColumns; ++column)
            widths[column] = std::max(widths[column], row[column].size());
    std::string table;
    for (const Row& row : rows) {
        std::string line;
        for (size_t column = 0; column < kColumns; ++column) {
            std::string cell = row[column];
            if (column + 1 < kColumns)
                cell.resize(widths[column] + 2, ' ');
            line += cell;
        }
        table += line + "\n";
    }
    return table;
}
