#pragma once

#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/unix/evtloop.h>

// The terminal front end's event loop: wx's console loop, except that it
// does not spin before a timer. wx waits for the next timer in whole
// milliseconds, rounded down, and then polls without waiting through the
// fraction of a millisecond that is left, hundreds of empty wake-ups a second
// with a short repeating timer. Here a wait that ended with nothing to do,
// although it could have waited on, sleeps that last millisecond instead;
// the timer then fires at most a millisecond late.
// GUI thread only.
class CConsoleEventLoop : public wxConsoleEventLoop {
public:
    int DispatchTimeout(unsigned long timeout) override;
};

// What makes the terminal application run CConsoleEventLoop.
class CConsoleAppTraits : public wxConsoleAppTraits {
public:
    wxEventLoopBase* CreateEventLoop() override;
};
