#pragma once

#include "session/USBBackend.h"

#include <wx/cmdline.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// What the command line asks the program to do.
struct ProgramOptions {
    enum class Action { RunWindow, RunTerminal, ListInstruments, ShowHelp, ShowVersion, UsageError };
    // How much the terminal front end says: errors and the result line only,
    // every text, or also each state change, request and reply.
    enum class Verbosity { Quiet, Normal, Verbose };

    static constexpr int kDefaultWaitSeconds = 30;
    // As long as the window gives a restarting instrument before it says
    // that the instrument has not come back.
    static constexpr int kDefaultRebootWaitSeconds = 60;
    static constexpr int kMaxWaitSeconds = 24 * 60 * 60;

    Action action = Action::RunWindow;
    TransportOptions transport;
    // How long the terminal front end waits for an instrument to appear.
    int waitSeconds = kDefaultWaitSeconds;
    // How long the terminal front end waits for a restarting instrument.
    int rebootWaitSeconds = kDefaultRebootWaitSeconds;
    Verbosity verbosity = Verbosity::Normal;
    // Terminal: every instrument connected, all at once.
    bool all = false;
    // Terminal: install even when the instrument runs the same OS already.
    bool reinstall = false;
    // Terminal: install even when the instrument runs a newer OS.
    bool allowOlder = false;
    // Terminal, --list and --version: JSON instead of text; with a usage
    // error, the error as a JSON result.
    bool json = false;
    // The session log's file; empty: a new file in the state directory.
    std::string logFile;
    // The command line as given, bytes as they came, for the session log
    // (which shows what is no UTF-8 escaped); set by ReadCommandLine.
    std::string commandLine;
    // --root DIR (not shown in --help): the driver store, the devices and
    // the installed driver installer are looked for below DIR, and the
    // driver installer is told so. For tests; empty: the system itself.
    std::filesystem::path systemRoot;
    // ShowHelp: the usage text. UsageError: what was wrong, naming the
    // option or fault.
    std::string text;
};

// Where an option is taken: a mask of the actions it belongs to.
constexpr unsigned kWindow = 1;
constexpr unsigned kTerminal = 2;
constexpr unsigned kList = 4;
constexpr unsigned kVersion = 8;
// The terminal's --all.
constexpr unsigned kAll = 16;
constexpr unsigned kEverywhere = kWindow | kTerminal | kList | kVersion;

// One option as the parser takes it and as every text about it shows it:
// the usage lines, --help, the man page, the README's table and the shell
// completions are written from the one table, so none of them promises a
// form the parser refuses.
struct CommandLineOption {
    wxCmdLineEntryType type;
    const char* shortName;
    const char* longName;
    // As shown after the name: " SECONDS", or "[=FAULTS]" for the one
    // option whose value may be left out.
    const char* value;
    wxCmdLineParamType valueType;
    unsigned where;
    // One line of --help.
    const char* help;
    // The man page's and the README's description: `code` as in Markdown,
    // and {Name} for the section of that name, which the README and the man
    // page both have ("see {Scripts} below").
    const char* detail;
    // wxCMD_LINE_HIDDEN: taken, but left out of every text.
    int flags = 0;
};

// The table, in the order --help shows it.
const CommandLineOption* CommandLineOptions(size_t* count);

// "-q, --quiet", "--wait SECONDS", "--simulate[=FAULTS]".
std::string OptionNames(const CommandLineOption& option);

// The options of one action as the usage lines show them, in the table's
// order: "[--wait SECONDS]", "[-q | -v]", ...
std::vector<std::string> UsageItems(unsigned where);

// One form of the usage lines: what follows the program's name
// (" --cli --all"), and the action whose options it shows (0: none).
struct UsageForm {
    const char* action;
    unsigned where;
};
const std::vector<UsageForm>& UsageForms();

// "Usage: tessaly-os-update ..." and the other forms, each on lines of at
// most 80 columns.
std::string UsageLines();

// Reads the options (-h/--help, -V/--version, --simulate[=FAULTS], --cli,
// --wait SECONDS, --reboot-wait SECONDS, -q/--quiet, -v/--verbose,
// --reinstall, --allow-older, --serial SERIAL, --json, --log FILE, --list,
// --root DIR). Needs no running toolkit and prints nothing.
ProgramOptions ParseProgramOptions(int argc, const char* const* argv);
