#pragma once

#include <string>
#include <vector>

// One instrument's row of the board: where its update stands.
struct BoardRow {
    std::string serialNumber;
    // Its latest step or status, or how it ended.
    std::string text;
    // -1 until it has reported progress.
    int percent = -1;
    bool ended = false;
};

// The board's lines for a terminal columns wide and height high: one per instrument,
// its serial number, its text and (once it has reported progress) its bar
// and percentage, the bars one above the other. Each line ends three
// columns short of the terminal's width: texts are cut to fit, a long one
// ending in "...". A board taller than the terminal could not be redrawn in
// place, so it keeps a row free and, where the instruments do not fit, shows
// the ones still running first and a last line saying how many are left out.
// Texts are UTF-8, each character taken as one column.
std::vector<std::string> BoardLines(const std::vector<BoardRow>& instruments, int columns, int height);

// How many columns text takes.
int TextColumns(const std::string& text);
