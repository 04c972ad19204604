/*
 * Writes text lines and a progress bar to one stdio stream. On a terminal the bar stays the last
 * line: each new text wipes it, prints and has it drawn again below. The percentage is shared by
 * both paths and starts at -1, so a first value of 0 is shown too.
 */
#include "TerminalDisplay.h"

#include <unistd.h>

#include <algorithm>

namespace {

constexpr int kBarWidth = 40;

}  // namespace

CTerminalDisplay::CTerminalDisplay(std::FILE* out, bool redrawInPlace) : out(out), redrawInPlace(redrawInPlace) {}

void CTerminalDisplay::Line(const std::string& text)
{
    if (text == lastLine)
        return;
    lastLine = text;
    // Wiping and redrawing both depend on barShown, so output without a bar gets the plain line
    // alone.
    ClearBar();
    std::fprintf(out, "%s\n", text.c_str());
    if (barShown)
        DrawBar();
    std::fflush(out);
}

void CTerminalDisplay::Progress(int value)
{
    value = std::clamp(value, 0, 100);
    if (value == percent)
        return;
    percent = value;
    if (redrawInPlace) {
        barShown = true;
        DrawBar();
    } else {
        std::fprintf(out, "Progress: %d%%\n", percent);
    }
    std::fflush(out);
}

void CTerminalDisplay::Finish()
{
    if (barShown)
        std::fputc('\n', out);
    barShown = false;
    std::fflush(out);
}

void CTerminalDisplay::DrawBar()
{
    // Integer division rounds down: 99 percent fills 39 of 40 cells, and only 100 fills the bar.
    const int filled = percent * kBarWidth / 100;
    std::fprintf(out, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kBarWidth - filled), '.').c_str(), percent);
}

void CTerminalDisplay::ClearBar()
{
    if (barShown)
        std::fputs("\r\033[K", out);
}

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}
