#include "TerminalEntry.h"

#include "app/terminal/InstrumentList.h"
#include "app/terminal/JsonDocuments.h"
#include "app/terminal/JsonEvents.h"
#include "app/terminal/TerminalApp.h"
#include "platform/process/Caller.h"
#include "session/SessionRecorder.h"
#include "session/VersionText.h"

#include <wx/init.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

void OpenMissingStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) == -1)
            return;
    }
}

ProgramOptions ReadCommandLine(int argc, char** argv)
{
    ProgramOptions options = ParseProgramOptions(argc, argv);
    options.commandLine = CommandLineText(argc, argv);
    if (!options.systemRoot.empty() && Platform::ActsOnSomeoneElsesBehalf()) {
        options.action = ProgramOptions::Action::UsageError;
        options.text = "--root is refused when the program runs on someone else's behalf (through pkexec or sudo)";
    }
    return options;
}

namespace {

// The command line is read already; the toolkit gets the program's name
// alone, so that it does not warn of an argument that is no UTF-8 (a --log
// file name may be any bytes) and drop it.
int RunApplication(wxAppConsole* application, char** argv)
{
    wxApp::SetInstance(application);
    int argc = 1;
    return wxEntry(argc, argv);
}

}  // namespace

std::optional<int> RunWithoutWindow(const ProgramOptions& options, const char* program, char** argv)
{
    switch (options.action) {
    case ProgramOptions::Action::UsageError: {
        const std::string seeTheOptions = std::string("Run '") + program + " --help' for the options.";
        std::fprintf(stderr, "%s: %s\n%s\n", program, options.text.c_str(), seeTheOptions.c_str());
        // A script that asked for JSON reads why from its standard output.
        if (options.json)
            CJsonEvents(stdout, ProgramOptions::Verbosity::Normal).UsageError(options.text, seeTheOptions);
        return CJsonEvents::kExitUsage;
    }
    case ProgramOptions::Action::ShowHelp:
        std::fputs(options.text.c_str(), stdout);
        return 0;
    case ProgramOptions::Action::ShowVersion:
        std::fputs((options.json ? VersionDocument() : VersionText()).c_str(), stdout);
        return 0;
    case ProgramOptions::Action::ListInstruments:
        return RunApplication(
            new CInstrumentListApp(options.transport, options.systemRoot, options.json, stdout, stderr), argv);
    case ProgramOptions::Action::RunTerminal:
        return RunApplication(new CTerminalApp(options), argv);
    case ProgramOptions::Action::RunWindow:
        break;
    }
    return std::nullopt;
}
