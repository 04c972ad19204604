#pragma once

// Implemented by the running application object (the window's application or
// the terminal front end's): the engine tells it that an update was verified.
class IUpdateFinished {
public:
    virtual void UpdateFinished() = 0;
    virtual ~IUpdateFinished() = default;
};

// Calls UpdateFinished on the running application object when it implements
// IUpdateFinished; without such an application (tests) nothing happens.
void NotifyApplicationUpdateFinished();
