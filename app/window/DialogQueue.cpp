#include "DialogQueue.h"

#include "MessageDialog.h"

#include <wx/window.h>

void CDialogQueue::ShowInTurn(std::function<void()> show)
{
    if (open > 0 || !waiting.empty()) {
        waiting.push_back(std::move(show));
        return;
    }
    show();
}

int CDialogQueue::Show(const wxString& message, const wxString& caption, long style)
{
    ++open;
    ++shown;
    const int answer = ShowMessageDialog(&parent, message, caption, style);
    --open;
    // The next one opens once the code that showed this one has gone on
    // with its answer.
    if (open == 0 && !waiting.empty())
        parent.CallAfter([this] { ShowNextWaiting(); });
    return answer;
}

void CDialogQueue::ShowNextWaiting()
{
    if (open > 0 || waiting.empty())
        return;
    const std::function<void()> show = std::move(waiting.front());
    waiting.pop_front();
    const int shownBefore = shown;
    show();
    // One that opened nothing (what it was about is over) lets the next go.
    if (shown == shownBefore)
        ShowNextWaiting();
}
