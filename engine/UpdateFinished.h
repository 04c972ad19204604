#pragma once

// Implemented by the running application object (the window's application or
// the terminal front end's): the engine tells it how an update ended, so that
// neither front end has to watch the engine's state. GUI thread only.
class IUpdateFinished {
public:
    // The instrument reported the image's version and build after the update.
    virtual void UpdateFinished() = 0;
    // The engine stopped or the image transfer failed; the failure's text has
    // already been shown. Called once per failure.
    virtual void UpdateFailed() = 0;
    // The instrument has not come back within the time the engine gives it
    // after a reboot request; the text saying so has been shown, and the
    // engine keeps waiting for it.
    virtual void InstrumentNotBack() {}
    virtual ~IUpdateFinished() = default;
};

// Call the running application object when it implements IUpdateFinished;
// without such an application (tests) nothing happens.
void NotifyApplicationUpdateFinished();
void NotifyApplicationUpdateFailed();
void NotifyApplicationInstrumentNotBack();
