// The program's entry: reads the options, then runs the window or the
// terminal front end. The window's toolkit needs a display and the terminal
// front end must run without one, so the choice is made before either starts.
#include "ImageTransferApp.h"
#include "InstrumentList.h"
#include "ProgramOptions.h"
#include "TerminalApp.h"
#include "VersionText.h"

#include <wx/init.h>

#include <cstdio>

namespace {

constexpr int kExitUsage = 2;

int RunApplication(wxAppConsole* application, int argc, char** argv)
{
    wxApp::SetInstance(application);
    return wxEntry(argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    const ProgramOptions options = ParseProgramOptions(argc, argv);
    switch (options.action) {
    case ProgramOptions::Action::UsageError:
        std::fprintf(stderr, "tessaly-os-update: %s\nRun 'tessaly-os-update --help' for the options.\n",
                     options.text.c_str());
        return kExitUsage;
    case ProgramOptions::Action::ShowHelp:
        std::fputs(options.text.c_str(), stdout);
        return 0;
    case ProgramOptions::Action::ShowVersion:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case ProgramOptions::Action::ListInstruments:
        return RunApplication(new CInstrumentListApp(options.transport, options.systemRoot, stdout), argc, argv);
    case ProgramOptions::Action::RunTerminal:
        return RunApplication(new CTerminalApp(options), argc, argv);
    case ProgramOptions::Action::RunWindow: {
        auto* application = new CImageTransferApp;
        application->SetTransportOptions(options.transport);
        application->SetSystemRoot(options.systemRoot);
        return RunApplication(application, argc, argv);
    }
    }
    return kExitUsage;
}
