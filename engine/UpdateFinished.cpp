/*
 * Passes the engine's outcomes to the running application object, looked up anew at each call.
 */
#include "UpdateFinished.h"

#include <wx/app.h>

namespace {

IUpdateFinished* RunningApplication()
{
    // The cast gives null both without an application and for one lacking the interface.
    return dynamic_cast<IUpdateFinished*>(wxAppConsole::GetInstance());
}

}  // namespace

void NotifyApplicationUpdateFinished()
{
    if (IUpdateFinished* application = RunningApplication())
        application->UpdateFinished();
}

void NotifyApplicationUpdateFailed()
{
    if (IUpdateFinished* application = RunningApplication())
        application->UpdateFailed();
}

void NotifyApplicationInstrumentNotBack()
{
    if (IUpdateFinished* application = RunningApplication())
        application->InstrumentNotBack();
}
