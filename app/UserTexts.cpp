/*
 * Builds the messages shared by the front ends, putting the model's name in where a text has a
 * placeholder. Texts without one are returned as plain strings and do not pass through Format.
 */
#include "UserTexts.h"

#include "ProgramInfo.h"

namespace UserTexts {

namespace {

// The format must hold exactly one %s and no other placeholder, since the model's name is the only
// argument; a literal percent sign has to be doubled.
wxString WithModel(const char* format)
{
    return wxString::Format(format, ProgramInfo::kModelName);
}

}  // namespace

wxString Title()
{
    return WithModel(ProgramInfo::kTitleFormat);
}

wxString ConnectRequest()
{
    return WithModel("Please connect your %s to the USB port.");
}

wxString AccessDeniedCaption()
{
    return WithModel("Unable To Contact %s");
}

wxString AccessDeniedMessage()
{
    return WithModel("Unable to contact the %s connected to the USB-port. The instrument appears to be in use by "
                     "another application.\n\nPlease make sure that you have no other Aurin applications running, "
                     "then re-connect instrument or restart this application.");
}

wxString NoImageResource()
{
    return "ERROR: No OS resource! Please contact Aurin Keyboards.";
}

wxString ImageResourceNotFound()
{
    return "ERROR: Unable to find OS resource.";
}

wxString NoInstrumentWithin(int seconds)
{
    // Formatted directly because it takes two values, and their order must match the placeholders:
    // the name, then the seconds.
    return wxString::Format("ERROR: No %s connected within %d seconds.", ProgramInfo::kModelName, seconds);
}

wxString InstallDriverQuestion()
{
    return "It is recommended that you install the latest version of the Korvel USB Driver.\n\n"
           "Do you want to start the installation now?";
}

// The hint stands in for the question where nothing can be answered: it names the way to the
// installer instead.
wxString InstallDriverHint()
{
    return "It is recommended that you install the latest version of the Korvel USB Driver: "
           "start the program without --cli to install it.";
}

wxString ReplugToRetry()
{
    return WithModel("To try again, unplug your %s and plug it in again.");
}

}  // namespace UserTexts
