#include "TerminalDisplay.h"

#include "session/TimeStamp.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kDefaultColumns = 80;
constexpr int kDefaultRows = 24;
constexpr int kMaxBarWidth = 60;
// "[", "] " and "100%".
constexpr int kBarDecoration = 7;
constexpr int kMinBarWidth = kNarrowestBarColumns - kBarDecoration;
// Progress printed as lines goes in steps of this many percent.
constexpr int kLineStep = 10;

// Long data fields (a chunk of the image as hex) would fill the screen; the
// start and the size say enough.
nlohmann::ordered_json Shortened(const nlohmann::ordered_json& value)
{
    constexpr size_t kLongest = 48;
    if (value.is_string() && value.get_ref<const std::string&>().size() > kLongest) {
        const std::string& text = value.get_ref<const std::string&>();
        return text.substr(0, kLongest) + "... (" + std::to_string(text.size()) + " characters)";
    }
    if (!value.is_structured())
        return value;
    nlohmann::ordered_json copy = value;
    for (auto& item : copy.items())
        item.value() = Shortened(item.value());
    return copy;
}

}  // namespace

CTerminalDisplay::CTerminalDisplay(std::FILE* out, std::FILE* err, bool redrawInPlace, Verbosity verbosity,
                                   std::string prefix)
    : out(out),
      err(err),
      redrawInPlace(redrawInPlace && prefix.empty()),
      verbosity(verbosity),
      prefix(std::move(prefix))
{
}

void CTerminalDisplay::Text(TextKind kind, const std::string& text)
{
    const bool information = kind == TextKind::Progress || kind == TextKind::Status || kind == TextKind::Verdict;
    if (verbosity == Verbosity::Quiet && (information || kind == TextKind::Notice))
        return;
    Line(information ? out : err, text);
}

// What is shown keeps the furthest value reached: the engine goes back from
// the erase's 50 to the transfer's 30, which would read as progress lost.
// Printed as lines, it comes in steps of ten.
void CTerminalDisplay::Progress(int value)
{
    value = std::clamp(value, 0, 100);
    if (finished || verbosity == Verbosity::Quiet || value <= percent)
        return;
    const int before = percent;
    percent = value;
    if (redrawInPlace) {
        barShown = true;
        DrawBar();
    } else if (before < 0 || percent / kLineStep > before / kLineStep) {
        Line(out, "Progress: " + std::to_string(percent / kLineStep * kLineStep) + "%");
    }
}

void CTerminalDisplay::State(int state, const std::string& name)
{
    if (verbosity == Verbosity::Verbose)
        Line(out, "state " + name + " (" + std::to_string(state) + ")");
}

void CTerminalDisplay::Traffic(bool sent, const nlohmann::ordered_json& frame)
{
    if (verbosity != Verbosity::Verbose)
        return;
    const std::string name = frame.contains("class") ? frame["class"].get<std::string>() : std::string("frame");
    const nlohmann::ordered_json details = frame.contains("fields") ? frame["fields"] : frame;
    Line(out, std::string(sent ? "sent " : "received ") + name + " " +
                  Shortened(details).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void CTerminalDisplay::Instrument(const nlohmann::ordered_json&, const std::string& description)
{
    if (verbosity == Verbosity::Verbose)
        Line(out, "instrument " + description);
}

void CTerminalDisplay::Candidate(const nlohmann::ordered_json&, const std::string& description)
{
    Line(err, description);
}

void CTerminalDisplay::Result(const SessionOutcome& outcome)
{
    if (finished)
        return;
    if (!outcome.reasonShown && !outcome.reason.empty())
        Text(TextKind::Error, outcome.reason);
    if (!outcome.nextStepShown && !outcome.nextStep.empty())
        Text(TextKind::NextStep, outcome.nextStep);
    ClearBar();
    barShown = false;
    Line(outcome.exitCode == 0 ? out : err, outcome.text);
    finished = true;
}

// A terminal that got narrower has wrapped the bar drawn for the old width
// onto several rows (terminals that reflow do; tmux, VTE, Konsole, kitty),
// with the cursor on the last: all of them go before the bar is drawn again.
void CTerminalDisplay::Resized()
{
    if (!barShown || finished)
        return;
    const int columns = TerminalColumns(out);
    const int rows = (drawnWidth + columns - 1) / columns;
    if (rows > 1)
        std::fprintf(out, "\r\033[%dA\033[J", rows - 1);
    else
        std::fputs("\r\033[K", out);
    DrawBar();
}

void CTerminalDisplay::Line(std::FILE* stream, const std::string& text)
{
    if (finished || text == lastLine)
        return;
    lastLine = text;
    ClearBar();
    std::fflush(out);
    // Each line of a text of several says whose it is.
    std::string lines = prefix + text;
    for (size_t at = lines.find('\n'); !prefix.empty() && at != std::string::npos; at = lines.find('\n', at + 1))
        lines.insert(at + 1, prefix);
    if (verbosity == Verbosity::Verbose)
        std::fprintf(stream, "%s %s\n", TimeStamp().substr(11, 12).c_str(), lines.c_str());
    else
        std::fprintf(stream, "%s\n", lines.c_str());
    std::fflush(stream);
    if (barShown)
        DrawBar();
}

// The last column stays empty: some terminals wrap at it.
void CTerminalDisplay::DrawBar()
{
    const std::string bar = ProgressBar(percent, TerminalColumns(out) - 1);
    std::fprintf(out, "\r%s", bar.c_str());
    drawnWidth = static_cast<int>(bar.size());
    std::fflush(out);
}

void CTerminalDisplay::ClearBar()
{
    if (barShown) {
        std::fputs("\r\033[K", out);
        std::fflush(out);
    }
}

// A bar narrower than its minimum would be no use to read; the percentage
// alone fits almost anywhere.
std::string ProgressBar(int percent, int columns)
{
    percent = std::clamp(percent, 0, 100);
    char number[8];
    std::snprintf(number, sizeof number, "%3d%%", percent);
    if (columns - kBarDecoration < kMinBarWidth)
        return number;
    const int width = std::min(columns - kBarDecoration, kMaxBarWidth);
    const int filled = percent * width / 100;
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(width - filled), '.') +
           "] " + number;
}

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

bool CanRedrawInPlace(std::FILE* stream)
{
    // A dumb terminal knows no cursor movement.
    const char* term = std::getenv("TERM");
    return IsTerminal(stream) && !(term != nullptr && std::string(term) == "dumb");
}

int TerminalColumns(std::FILE* stream)
{
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return kDefaultColumns;
    return size.ws_col;
}

int TerminalRows(std::FILE* stream)
{
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_row == 0)
        return kDefaultRows;
    return size.ws_row;
}
