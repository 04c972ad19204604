#pragma once

#include <wx/string.h>

#include <deque>
#include <functional>

class wxWindow;

// The window's dialogs, one at a time: one asked for while another is open
// waits its turn instead of opening over it, where it would be answered
// first without the user seeing the one below. GUI thread only.
class CDialogQueue {
public:
    explicit CDialogQueue(wxWindow& parent) : parent(parent) {}

    // Runs show now when no dialog is open, else once the open one and those
    // waiting before it are done. show opens its dialog with Show.
    void ShowInTurn(std::function<void()> show);
    // Shows a message dialog over the window now and returns its answer
    // (see ShowMessageDialog); for a question whose answer is needed at once.
    int Show(const wxString& message, const wxString& caption, long style);
    // Forgets the dialogs waiting: what they would say is out of date.
    void DropWaiting() { waiting.clear(); }

private:
    void ShowNextWaiting();

    wxWindow& parent;
    int open = 0;
    // Dialogs shown so far.
    int shown = 0;
    std::deque<std::function<void()>> waiting;
};
