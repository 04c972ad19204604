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

// The folder every log of the batch is in, or empty when they are not all in
// one.
std::string CommonFolder(const BatchOutcome& outcome)
{
    std::string folder;
    for (const BatchRow& row : outcome.rows) {
        const std::string& path = row.outcome.logPath;
        if (path.empty())
            continue;
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return {};
        const std::string own = path.substr(0, slash + 1);
        if (!folder.empty() && own != folder)
            return {};
        folder = own;
    }
    return folder;
}

}  // namespace

std::string BatchSummaryTable(const BatchOutcome& outcome)
{
    // A whole path in every row would make each row twice as wide as a
    // terminal; the folder is said once and each row names its file.
    const std::string folder = CommonFolder(outcome);
    std::vector<Row> rows = {{"INSTRUMENT", "BEFORE", "AFTER", "OUTCOME", "LOG"}};
    for (const BatchRow& row : outcome.rows) {
        const std::string& log = row.outcome.logPath;
        rows.push_back({row.serialNumber.empty() ? row.path : row.serialNumber, Version(row.outcome.versionBefore),
                        Version(row.outcome.versionAfter), OutcomeText(row.outcome),
                        log.empty() ? "-" : log.substr(folder.size())});
    }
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
    if (!folder.empty())
        table += "The logs are in " + folder.substr(0, folder.size() - 1) + ".\n";
    return table;
}
