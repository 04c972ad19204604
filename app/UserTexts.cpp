#include "UserTexts.h"

#include "ProgramInfo.h"

#include <cstdlib>

namespace UserTexts {

namespace {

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
    return wxString::Format("ERROR: No %s connected within %d seconds.", ProgramInfo::kModelName, seconds);
}

wxString InstallDriverQuestion()
{
    return "It is recommended that you install the latest version of the Korvel USB Driver.\n\n"
           "Do you want to start the installation now?";
}

wxString InstallDriverHint()
{
    return "It is recommended that you install the latest version of the Korvel USB Driver: "
           "start the program without --cli to install it.";
}

wxString SessionLogLine(const std::string& path)
{
    return "The log of this session: " + wxString::FromUTF8(path);
}

wxString SessionLogLines(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string directory = path.substr(0, slash + 1);
    const char* home = std::getenv("HOME");
    const std::string homePrefix = home != nullptr && home[0] == '/' ? std::string(home) + "/" : std::string();
    if (!homePrefix.empty() && directory.rfind(homePrefix, 0) == 0)
        directory = "~/" + directory.substr(homePrefix.size());
    return "The log of this session:\n" + wxString::FromUTF8(directory) + "\n" +
           wxString::FromUTF8(path.substr(slash + 1));
}

wxString ReplugToRetry()
{
    return WithModel("To try again, unplug your %s and plug it in again.");
}

}  // namespace UserTexts
