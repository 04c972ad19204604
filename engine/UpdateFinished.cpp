#include "UpdateFinished.h"

#include <wx/app.h>

void NotifyApplicationUpdateFinished()
{
    if (auto* application = dynamic_cast<IUpdateFinished*>(wxAppConsole::GetInstance()))
        application->UpdateFinished();
}
