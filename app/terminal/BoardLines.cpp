#include "BoardLines.h"

#include "TerminalDisplay.h"

#include <algorithm>

namespace {

// Left free at the end of a line: the terminal echoes a Ctrl-C as "^C"
// after the last one, and wraps at the last column, which would move the
// cursor off the board.
constexpr int kUnusedColumns = 3;
// Between the serial number and the text.
const std::string kGap = "  ";
// Room for the longest of an update's steps ("Waiting for reboot to
// complete..."); a wider terminal gives the rest to the bar.
constexpr int kTextColumns = 36;
// Fewer would leave little to read: the bar gives way to its percentage.
constexpr int kFewestTextColumns = 20;

bool IsContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first columns characters of text, never half of one.
std::string Cut(const std::string& text, int columns)
{
    int taken = 0;
    size_t at = 0;
    for (; at < text.size(); ++at) {
        if (IsContinuation(text[at]))
            continue;
        if (taken == columns)
            break;
        ++taken;
    }
    return text.substr(0, at);
}

std::string Fit(const std::string& text, int columns)
{
    if (TextColumns(text) <= columns)
        return text;
    const std::string mark = "...";
    const int markColumns = static_cast<int>(mark.size());
    return columns > markColumns ? Cut(text, columns - markColumns) + mark : Cut(text, std::max(columns, 0));
}

std::string Padded(const std::string& text, int columns)
{
    return text + std::string(static_cast<size_t>(std::max(columns - TextColumns(text), 0)), ' ');
}

// A text of several lines, or with a tab, would move the cursor: one line
// of plain spaces instead.
std::string Flat(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return text;
}

std::string RowLine(const BoardRow& row, int serialColumns, int usable)
{
    std::string line = Padded(row.serialNumber, serialColumns) + kGap;
    const int rest = usable - TextColumns(line);
    const std::string text = Flat(row.text);
    if (row.percent < 0) {
        line += Fit(text, rest);
    } else {
        int barColumns = std::max(kNarrowestBarColumns, rest - kTextColumns - 1);
        if (rest - barColumns - 1 < kFewestTextColumns)
            barColumns = 0;
        // The bar takes no more than it can use; the text has the rest.
        const std::string bar = ProgressBar(row.percent, barColumns);
        const int textColumns = rest - static_cast<int>(bar.size()) - 1;
        line += Padded(Fit(text, textColumns), textColumns) + " " + bar;
    }
    line = Cut(line, usable);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

}  // namespace

int TextColumns(const std::string& text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

std::vector<std::string> BoardLines(const std::vector<BoardRow>& instruments, int columns, int height)
{
    const int usable = std::max(columns - kUnusedColumns, 0);
    const size_t room = static_cast<size_t>(std::max(height - 1, 1));
    std::vector<bool> shown(instruments.size(), instruments.size() <= room);
    if (instruments.size() > room) {
        size_t left = room - 1;
        for (const bool ended : {false, true})
            for (size_t at = 0; at < instruments.size() && left > 0; ++at)
                if (instruments[at].ended == ended && !shown[at]) {
                    shown[at] = true;
                    --left;
                }
    }
    int serialColumns = 0;
    for (const BoardRow& row : instruments)
        serialColumns = std::max(serialColumns, TextColumns(row.serialNumber));
    std::vector<std::string> lines;
    for (size_t at = 0; at < instruments.size(); ++at)
        if (shown[at])
            lines.push_back(RowLine(instruments[at], serialColumns, usable));
    if (lines.size() < instruments.size()) {
        const size_t hidden = instruments.size() - lines.size();
        lines.push_back(Fit(
            "... and " + std::to_string(hidden) + (hidden == 1 ? " more instrument" : " more instruments"), usable));
    }
    return lines;
}
