// tessaly-os-update-cli: the terminal front end alone, for machines without
// a display or the GUI libraries (a server, a session over ssh). It is
// `tessaly-os-update --cli` built without the window, so it links wxBase
// only: it takes the same options, --cli itself implied, and --list, --help
// and --version.
#include "ProgramOptions.h"
#include "TerminalEntry.h"
#include "app/terminal/JsonEvents.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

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

}  // namespace

int main(int argc, char** argv)
{
    OpenMissingStandardDescriptors();
    std::vector<char*> arguments = WithTerminalImplied(argc, argv);
    const int count = static_cast<int>(arguments.size());
    const ProgramOptions options = ReadCommandLine(count, arguments.data());
    // The command line has --cli or --list, so there is never a window.
    return RunWithoutWindow(options, "tessaly-os-update-cli", arguments.data()).value_or(CJsonEvents::kExitUsage);
}
