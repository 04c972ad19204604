#include "BatchBoard.h"

#include <algorithm>
#include <limits>

class CBatchBoard::CRow : public ITerminalOutput {
public:
    CRow(CBatchBoard& board, const std::string& serialNumber)
        : board(board), lines(board.lines.Instrument(serialNumber)), verbose(board.verbosity == Verbosity::Verbose)
    {
        row.serialNumber = serialNumber;
    }

    const BoardRow& State() const { return row; }

    void Text(TextKind kind, const std::string& text) override
    {
        if (row.ended)
            return;
        if (kind == TextKind::Progress || kind == TextKind::Status) {
            row.text = text;
            if (verbose)
                board.Above([&] { lines.Text(kind, text); });
            board.Redraw();
            return;
        }
        board.Above([&] { lines.Text(kind, text); });
    }

    // Never backwards, as on the single bar.
    void Progress(int percent) override
    {
        percent = std::clamp(percent, 0, 100);
        if (row.ended || percent <= row.percent)
            return;
        row.percent = percent;
        board.Redraw();
    }

    void State(int state, const std::string& name) override
    {
        if (verbose)
            board.Above([&] { lines.State(state, name); });
    }

    void Traffic(bool sent, const nlohmann::ordered_json& frame) override
    {
        if (verbose)
            board.Above([&] { lines.Traffic(sent, frame); });
    }

    void Instrument(const nlohmann::ordered_json& identity, const std::string& description) override
    {
        if (verbose)
            board.Above([&] { lines.Instrument(identity, description); });
    }

    void Candidate(const nlohmann::ordered_json& identity, const std::string& description) override
    {
        board.Above([&] { lines.Candidate(identity, description); });
    }

    // The row keeps the reason of a failure or refusal, cut to its width:
    // it is said in full above, and the summary names the log.
    void Result(const SessionOutcome& outcome) override
    {
        if (row.ended)
            return;
        if (!outcome.reasonShown && !outcome.reason.empty())
            Text(TextKind::Error, outcome.reason);
        if (!outcome.nextStepShown && !outcome.nextStep.empty())
            Text(TextKind::NextStep, outcome.nextStep);
        row.ended = true;
        row.text = outcome.reason.empty() ? outcome.text : outcome.reason;
        board.Redraw();
    }

private:
    CBatchBoard& board;
    ITerminalOutput& lines;
    bool verbose;
    BoardRow row;
};

CBatchBoard::CBatchBoard(std::FILE* out, std::FILE* err, Verbosity verbosity)
    : out(out), verbosity(verbosity), lines(out, err, verbosity)
{
}

CBatchBoard::~CBatchBoard() = default;

ITerminalOutput& CBatchBoard::Instrument(const std::string& serialNumber)
{
    rows.push_back(std::make_unique<CRow>(*this, serialNumber));
    Redraw();
    return *rows.back();
}

void CBatchBoard::Text(TextKind kind, const std::string& text)
{
    Above([&] { lines.Text(kind, text); });
}

// Nothing is redrawn after the summary: the rows a short terminal left out
// can scroll away with the others.
void CBatchBoard::Summary(const BatchOutcome& outcome)
{
    if (!drawn.empty()) {
        Draw(std::numeric_limits<int>::max());
        std::fputs("\n", out);
        std::fflush(out);
    }
    finished = true;
    lines.Summary(outcome);
}

void CBatchBoard::Resized()
{
    if (finished)
        return;
    Erase();
    Redraw();
}

void CBatchBoard::Above(const std::function<void()>& print)
{
    if (finished) {
        print();
        return;
    }
    Erase();
    print();
    Redraw();
}

void CBatchBoard::Redraw()
{
    if (!finished)
        Draw(TerminalRows(out));
}

void CBatchBoard::Draw(int height)
{
    std::vector<BoardRow> states;
    for (const std::unique_ptr<CRow>& row : rows)
        states.push_back(row->State());
    std::vector<std::string> now = BoardLines(states, TerminalColumns(out), height);
    if (now == drawn)
        return;
    // One write: the board is never seen half drawn.
    std::string text = Back();
    for (size_t at = 0; at < now.size(); ++at)
        text += (at == 0 ? "" : "\n") + now[at];
    std::fputs(text.c_str(), out);
    std::fflush(out);
    drawn = std::move(now);
}

// A terminal that got narrower has wrapped each line drawn for the old
// width onto as many rows as it now takes (terminals that reflow do; tmux,
// VTE, Konsole, kitty), with the cursor on the last.
std::string CBatchBoard::Back() const
{
    if (drawn.empty())
        return {};
    const int columns = TerminalColumns(out);
    int screenRows = 0;
    for (const std::string& line : drawn)
        screenRows += std::max(1, (TextColumns(line) + columns - 1) / columns);
    std::string back = "\r";
    if (screenRows > 1)
        back += "\033[" + std::to_string(screenRows - 1) + "A";
    return back + "\033[J";
}

void CBatchBoard::Erase()
{
    std::fputs(Back().c_str(), out);
    std::fflush(out);
    drawn.clear();
}
