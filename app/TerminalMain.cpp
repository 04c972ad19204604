// tessaly-os-update-cli: the terminal front end alone, for machines without
// a display or the GUI libraries (a server, a session over ssh). It is
// `tessaly-os-update --cli` built without the window, so it links wxBase
// only: it takes the same options, --cli itself implied, and --list, --help
// and --version.
#include "ProgramOptions.h"
#include "app/terminal/InstrumentList.h"
#include "app/terminal/TerminalApp.h"
#include "platform/process/Caller.h"
#include "session/VersionText.h"

#include <wx/init.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kExitUsage = 2;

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

// What the window's program does without --cli, this one does in the
// terminal: the command line gets --cli unless it asks for the list or says
// --cli itself.
std::vector<char*> WithTerminalImplied(int argc, char** argv)
{
    static char cli[] = "--cli";
    std::vector<char*> arguments(argv, argv + argc);
    const bool chosen = std::any_of(argv + 1, argv + argc, [](const char* argument) {
        return std::strcmp(argument, "--cli") == 0 || std::strcmp(argument, "--list") == 0;
    });
    if (!chosen)
        arguments.insert(arguments.begin() + 1, cli);
    return arguments;
}

int RunApplication(wxAppConsole* application, int argc, char** argv)
{
    wxApp::SetInstance(application);
    return wxEntry(argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    OpenMissingStandardDescriptors();
    std::vector<char*> arguments = WithTerminalImplied(argc, argv);
    const int count = static_cast<int>(arguments.size());
    ProgramOptions options = ParseProgramOptions(count, arguments.data());
    // As root on someone else's behalf, a root of the caller's would name the
    // installer that runs as root.
    if (!options.systemRoot.empty() && Platform::ActsOnSomeoneElsesBehalf()) {
        options.action = ProgramOptions::Action::UsageError;
        options.text = "--root is refused when the program runs on someone else's behalf (through pkexec or sudo)";
    }
    switch (options.action) {
    case ProgramOptions::Action::UsageError:
        std::fprintf(stderr, "tessaly-os-update-cli: %s\nRun 'tessaly-os-update-cli --help' for the options.\n",
                     options.text.c_str());
        return kExitUsage;
    case ProgramOptions::Action::ShowHelp:
        std::fputs(options.text.c_str(), stdout);
        return 0;
    case ProgramOptions::Action::ShowVersion:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case ProgramOptions::Action::ListInstruments:
        return RunApplication(
            new CInstrumentListApp(options.transport, options.systemRoot, options.json, stdout, stderr), count,
            arguments.data());
    case ProgramOptions::Action::RunTerminal:
        return RunApplication(new CTerminalApp(options), count, arguments.data());
    case ProgramOptions::Action::RunWindow:
        break;  // never: the command line has --cli or --list
    }
    return kExitUsage;
}
