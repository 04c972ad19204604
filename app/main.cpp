// The program's entry: reads the options, then runs the window or the
// terminal front end. The window's toolkit needs a display and the terminal
// front end must run without one, so the choice is made before either starts.
#include "ProgramOptions.h"
#include "app/terminal/InstrumentList.h"
#include "app/terminal/JsonDocuments.h"
#include "app/terminal/JsonEvents.h"
#include "app/terminal/TerminalApp.h"
#include "app/window/ImageTransferApp.h"
#include "platform/process/Caller.h"
#include "session/VersionText.h"

#include <wx/init.h>
#include <wx/log.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int kExitUsage = CJsonEvents::kExitUsage;
constexpr const char* kSeeTheOptions = "Run 'tessaly-os-update --help' for the options.";
// What the toolkit's own entry returns when the window cannot be built.
constexpr int kExitWindowNotBuilt = -1;

// Started with a standard descriptor closed, the first file the program
// opens (its session log) would take its number, and the terminal's output
// would land in it.
void OpenMissingStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) == -1)
            return;
    }
}

int RunApplication(wxAppConsole* application, int argc, char** argv)
{
    wxApp::SetInstance(application);
    return wxEntry(argc, argv);
}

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
    ProgramOptions options = ParseProgramOptions(argc, argv);
    // As root on someone else's behalf, a root of the caller's would name the
    // installer that runs as root.
    if (!options.systemRoot.empty() && Platform::ActsOnSomeoneElsesBehalf()) {
        options.action = ProgramOptions::Action::UsageError;
        options.text = "--root is refused when the program runs on someone else's behalf (through pkexec or sudo)";
    }
    switch (options.action) {
    case ProgramOptions::Action::UsageError:
        std::fprintf(stderr, "tessaly-os-update: %s\n%s\n", options.text.c_str(), kSeeTheOptions);
        // A script that asked for JSON reads why from its standard output.
        if (options.json)
            CJsonEvents(stdout, ProgramOptions::Verbosity::Normal).UsageError(options.text, kSeeTheOptions);
        return kExitUsage;
    case ProgramOptions::Action::ShowHelp:
        std::fputs(options.text.c_str(), stdout);
        return 0;
    case ProgramOptions::Action::ShowVersion:
        std::fputs((options.json ? VersionDocument() : VersionText()).c_str(), stdout);
        return 0;
    case ProgramOptions::Action::ListInstruments:
        return RunApplication(
            new CInstrumentListApp(options.transport, options.systemRoot, options.json, stdout, stderr), argc, argv);
    case ProgramOptions::Action::RunTerminal:
        return RunApplication(new CTerminalApp(options), argc, argv);
    case ProgramOptions::Action::RunWindow: {
        auto* application = new CImageTransferApp;
        application->SetTransportOptions(options.transport);
        application->SetSessionLogFile(options.logFile);
        application->SetSystemRoot(options.systemRoot);
        return RunWindow(application, argc, argv);
    }
    }
    return kExitUsage;
}
