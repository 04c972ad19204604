// The program's entry: reads the options, then runs the window or the
// terminal front end. The window's toolkit needs a display and the terminal
// front end must run without one, so the choice is made before either starts.
#include "ProgramOptions.h"
#include "TerminalEntry.h"
#include "app/terminal/JsonEvents.h"
#include "app/window/ImageTransferApp.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

namespace {

constexpr int kExitUsage = CJsonEvents::kExitUsage;
// What the toolkit's own entry returns when the window cannot be built.
constexpr int kExitWindowNotBuilt = -1;

// The toolkit's entry, taken apart so that a missing display is told from
// a window that could not be built. Without a display the toolkit would
// report its failure in a message box, which needs a display itself, and
// abort; quieted, it just fails to start.
int RunWindow(CImageTransferApp* application, int argc, char** argv)
{
    wxApp::SetInstance(application);
    bool started = false;
    {
        const wxLogNull quiet;
        started = wxEntryStart(argc, argv);
    }
    if (!started) {
        std::fputs(
            "tessaly-os-update: no display found; the window cannot open.\n"
            "Run 'tessaly-os-update --cli' to update in the terminal.\n",
            stderr);
        return kExitUsage;
    }
    int code = kExitWindowNotBuilt;
    try {
        if (wxTheApp->CallOnInit()) {
            code = wxTheApp->OnRun();
            wxTheApp->OnExit();
        }
    } catch (...) {
        wxTheApp->OnUnhandledException();
        code = kExitWindowNotBuilt;
    }
    wxEntryCleanup();
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    OpenMissingStandardDescriptors();
    const ProgramOptions options = ReadCommandLine(argc, argv);
    if (const std::optional<int> code = RunWithoutWindow(options, "tessaly-os-update", argv))
        return *code;
    auto* application = new CImageTransferApp;
    application->SetTransportOptions(options.transport);
    application->SetSessionLogFile(options.logFile);
    application->SetCommandLine(options.commandLine);
    application->SetSystemRoot(options.systemRoot);
    return RunWindow(application, argc, argv);
}
