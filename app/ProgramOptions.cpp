#include "ProgramOptions.h"

#include "platform/text/PrintableText.h"
#include "session/ProgramInfo.h"

#include <wx/cmdline.h>
#include <wx/msgout.h>
#include <wx/wxcrt.h>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Action = ProgramOptions::Action;

constexpr size_t kHelpWidth = 80;

const CommandLineOption kCommandLineOptions[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "", wxCMD_LINE_VAL_NONE, kEverywhere, "show these options and exit",
     "prints the usage lines and the options on standard output and exits 0"},
    {wxCMD_LINE_SWITCH, "V", "version", "", wxCMD_LINE_VAL_NONE, kEverywhere,
     "show the program's version and the OS it carries, and exit",
     "prints `tessaly-os-update VERSION`, then the program's name and build and the version and build of the OS "
     "image it carries; with `--json` one JSON object instead; exits 0"},
    {wxCMD_LINE_SWITCH, nullptr, "cli", "", wxCMD_LINE_VAL_NONE, kTerminal | kAll,
     "run in the terminal instead of the window", "runs in the terminal instead of the window"},
    {wxCMD_LINE_SWITCH, nullptr, "list", "", wxCMD_LINE_VAL_NONE, kList, "list the instruments found and exit",
     "prints the instruments found (what an update would take: another of the maker's devices is left out), one "
     "block each (slot and path, then description, serial number, product ID, running program and its version, "
     "hardware revision, buffer size), on standard output, and on standard error the error of each one that cannot "
     "be opened (held by another program; no permission: a refused permission is asked again for about 2 s first, "
     "then named with its device node and path and followed by the command that installs the USB access rule; an "
     "instrument that did not identify itself, followed by what to try), or `No instrument found.`; exits 0, or 1 "
     "when the computer's USB cannot be reached or no instrument has the serial number asked for. With `--simulate` "
     "it lists the simulated instruments, plugged in at once"},
    {wxCMD_LINE_SWITCH, nullptr, "all", "", wxCMD_LINE_VAL_NONE, kTerminal | kAll,
     "update every instrument connected, all at the same time",
     "terminal only: updates every instrument connected when the run starts (those found within a second of the "
     "first), all at the same time, each deciding, failing and logging on its own, not with `--serial` or `--log`; see "
     "{Several instruments} below"},
    {wxCMD_LINE_OPTION, nullptr, "wait", " SECONDS", wxCMD_LINE_VAL_NUMBER, kTerminal | kAll,
     "how long to wait for an instrument to appear, 1 to 86400 (default 30)",
     "terminal only: how long to wait for an instrument to appear, 1 to 86400, default 30; an instrument plugged "
     "in later is not waited for"},
    {wxCMD_LINE_OPTION, nullptr, "reboot-wait", " SECONDS", wxCMD_LINE_VAL_NUMBER, kTerminal | kAll,
     "how long a restarting instrument may take to come back (default 60)",
     "terminal only: how long a restarting instrument may stay away before the run gives up, 1 to 86400, default 60 "
     "(what the window gives it before it says that the instrument has not come back)"},
    {wxCMD_LINE_SWITCH, "q", "quiet", "", wxCMD_LINE_VAL_NONE, kTerminal | kAll, "leave out progress and information",
     "terminal only: leaves out progress, information and notices; errors, warnings that ask for an action, a "
     "failure's reason and next step and the result line stay"},
    {wxCMD_LINE_SWITCH, "v", "verbose", "", wxCMD_LINE_VAL_NONE, kTerminal | kAll,
     "also print states, requests and replies, with time stamps",
     "terminal only: also prints each state change of the engine and each request and reply (decoded, long data "
     "shortened), every line with a time stamp"},
    {wxCMD_LINE_SWITCH, nullptr, "reinstall", "", wxCMD_LINE_VAL_NONE, kTerminal | kAll,
     "write the OS even when the instrument runs it already",
     "terminal only: writes the OS even when the instrument runs this version and build already"},
    {wxCMD_LINE_SWITCH, nullptr, "allow-older", "", wxCMD_LINE_VAL_NONE, kTerminal | kAll,
     "write the OS even when the instrument runs a newer one",
     "terminal only: writes the OS even when the instrument runs a newer one"},
    {wxCMD_LINE_OPTION, nullptr, "serial", " SERIAL", wxCMD_LINE_VAL_STRING, kWindow | kTerminal | kList,
     "only the instrument with this serial number",
     "only the instrument with this serial number (window, terminal, `--list`); needed by the terminal when several "
     "are connected, unless `--all` takes them all"},
    {wxCMD_LINE_SWITCH, nullptr, "json", "", wxCMD_LINE_VAL_NONE, kTerminal | kAll | kList | kVersion,
     "print JSON: with --cli one object per line for each event",
     "with `--cli`: one JSON object per line for each event; with `--list`: one JSON document; with `--version`: "
     "one object (see {Scripts} below)"},
    {wxCMD_LINE_OPTION, nullptr, "log", " FILE", wxCMD_LINE_VAL_STRING, kWindow | kTerminal,
     "append the session's log to FILE",
     "window and terminal: appends the session's log to FILE instead of a new file in the state directory (see "
     "{The session log} below); FILE is taken as the bytes it is"},
    {wxCMD_LINE_OPTION, nullptr, "simulate", "[=FAULTS]", wxCMD_LINE_VAL_STRING, kWindow | kTerminal | kAll | kList,
     "update a simulated instrument; FAULTS such as erase-nak=3,reboot-ms=0",
     "updates a simulated instrument on the simulated USB bus (the program's whole USB stack runs: manager, "
     "streams, factory, port) instead of one on the computer's USB. It is plugged in 300 ms after start, with "
     "realistic timing (erases of 40 ms a sector, flash written at 2048 KB/s, reboots of 1.5 s) changed by the "
     "comma-separated FAULTS of {Simulated instruments} below; `FAULT@K` gives a fault to instrument K of "
     "`instruments=N` only. Write the faults "
     "with `=`: `--simulate erase-nak=3` is a usage error"},
    {wxCMD_LINE_OPTION, nullptr, "root", " DIR", wxCMD_LINE_VAL_STRING, kWindow | kTerminal | kAll | kList,
     "look for the installed driver below DIR (for tests)", "", wxCMD_LINE_HIDDEN},
};

// The entries only point at the table's string literals, so the vector can be returned freely. The
// help flag is what makes Parse answer -1 for -h and --help.
std::vector<wxCmdLineEntryDesc> ParserEntries()
{
    std::vector<wxCmdLineEntryDesc> entries;
    for (const CommandLineOption& option : kCommandLineOptions) {
        const int flags = option.flags | (std::string(option.longName) == "help" ? wxCMD_LINE_OPTION_HELP : 0);
        entries.push_back({option.type, option.shortName, option.longName, option.help, option.valueType, flags});
    }
    // The parser is given no count; it reads entries until it meets this one.
    entries.push_back({wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0});
    return entries;
}

// The names in --help's column: the long ones aligned whether a short one
// comes first or not.
std::string HelpNames(const CommandLineOption& option)
{
    return (option.shortName ? "  " : "      ") + OptionNames(option);
}

// Items on lines of at most width columns, one space apart, each line after
// the first after indent (the first after its own start, which the caller
// has written).
std::string WrappedItems(const std::vector<std::string>& items, size_t firstColumn, size_t indent, size_t width)
{
    std::string wrapped;
    size_t column = firstColumn;
    bool first = true;
    for (const std::string& item : items) {
        if (!first && column + 1 + item.size() > width) {
            wrapped += "\n" + std::string(indent, ' ');
            column = indent;
            first = true;
        }
        if (!first) {
            wrapped += " ";
            ++column;
        }
        wrapped += item;
        column += item.size();
        first = false;
    }
    return wrapped;
}

std::string Wrapped(const std::string& text, size_t firstColumn, size_t indent, size_t width)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return WrappedItems(words, firstColumn, indent, width);
}

// Every description starts in the same column, two after the longest names.
std::string HelpText()
{
    size_t column = 0;
    for (const CommandLineOption& option : kCommandLineOptions)
        if (!(option.flags & wxCMD_LINE_HIDDEN))
            column = std::max(column, HelpNames(option).size() + 2);
    std::string text = UsageLines();
    text += "\n" +
            Wrapped(
                "Updates the OS of a Tessaly keyboard instrument over USB: in a window, or with --cli in the "
                "terminal.",
                0, 0, kHelpWidth) +
            "\n\nOptions:\n";
    for (const CommandLineOption& option : kCommandLineOptions) {
        if (option.flags & wxCMD_LINE_HIDDEN)
            continue;
        std::string names = HelpNames(option);
        names.resize(column, ' ');
        text += names + Wrapped(option.help, column, column, kHelpWidth) + "\n";
    }
    text += "\n" +
            Wrapped(
                "Exit status: 0 updated or already up to date; 1 the update failed or was refused, the "
                "instrument is in use, may not be opened, was not connected in time or did not come back, or "
                "the USB cannot be reached; 2 usage error, or several instruments and none chosen; 128+N "
                "interrupted by signal N.",
                0, 2, kHelpWidth) +
            "\n";
    text += "See tessaly-os-update(1) for more, the --simulate faults among it.\n";
    return text;
}

// The parser reports what it rejects through the toolkit's message output;
// collect that instead of letting it reach the terminal half-formatted.
class CCollectedOutput : public wxMessageOutput {
public:
    // Set returns the output that was active before, and the destructor puts it back. The object
    // therefore has to live across the Parse call, and every return path of the caller restores
    // the old output.
    CCollectedOutput() : previous(wxMessageOutput::Set(this)) {}
    ~CCollectedOutput() override { wxMessageOutput::Set(previous); }

    void Output(const wxString& text) override { collected += text; }

    // Trim changes the string it is called on, so it works on a copy; it takes off the line end
    // after the last message.
    std::string Text() const { return wxString(collected).Trim().utf8_string(); }

private:
    wxMessageOutput* previous;
    wxString collected;
};

// What was wrong names what was given, which may hold anything: control
// characters and bytes that are no UTF-8 are shown escaped.
ProgramOptions Rejected(const std::string& text, bool json = false)
{
    ProgramOptions options;
    options.action = Action::UsageError;
    options.text = Platform::PrintableText(text);
    options.json = json;
    return options;
}

const CommandLineOption* FindOption(const std::string& longName)
{
    for (const CommandLineOption& option : kCommandLineOptions)
        if (longName == option.longName)
            return &option;
    return nullptr;
}

unsigned WhereOf(Action action, bool all)
{
    switch (action) {
    case Action::RunWindow:
        return kWindow;
    case Action::RunTerminal:
        return all ? kAll : kTerminal;
    case Action::ListInstruments:
        return kList;
    case Action::ShowVersion:
        return kVersion;
    default:
        return kEverywhere;
    }
}

// Options that make sense only for some actions are refused elsewhere
// rather than silently ignored: a script that passes --reinstall to the
// window would otherwise believe it had been heard. The table says where
// each one belongs.
std::string MisplacedOption(const wxCmdLineParser& parser, Action action)
{
    if (parser.Found("quiet") && parser.Found("verbose"))
        return "--quiet and --verbose exclude each other";
    if (parser.Found("cli") && parser.Found("list"))
        return "--cli and --list exclude each other";
    if (parser.Found("all") && parser.Found("serial"))
        return "--all and --serial exclude each other";
    if (parser.Found("all") && parser.Found("log"))
        return "--all and --log exclude each other: each instrument gets a log of its own";
    for (const CommandLineOption& option : kCommandLineOptions) {
        if (!parser.Found(option.longName) || (option.where & WhereOf(action, parser.Found("all"))) != 0)
            continue;
        const std::string name = std::string("--") + option.longName;
        const unsigned where = option.where & ~kAll;
        if (where == kTerminal)
            return name + " needs --cli";
        if (where == (kTerminal | kList | kVersion))
            return name + " needs --cli, --list or --version";
        if (action == Action::ListInstruments)
            return name + " is for updates, not --list";
        return name + " is not for this";
    }
    return {};
}

// The parser keeps one value of an option given twice; which one a script
// meant cannot be told.
std::string RepeatedOption(const wxCmdLineParser& parser)
{
    // The parser's argument list keeps each occurrence in turn, so a name that cannot be inserted
    // a second time is a repeat. The long name is used because the short and the long form of an
    // option share it.
    std::set<std::string> seen;
    for (const wxCmdLineArg& argument : parser.GetArguments()) {
        // A plain parameter has no option name to ask for.
        if (argument.GetKind() == wxCMD_LINE_PARAM)
            continue;
        const std::string name = argument.GetLongName().utf8_string();
        if (!seen.insert(name).second)
            return "--" + name + " given more than once";
    }
    return {};
}

// The parser reads an option's name from the letters and digits (and '_',
// and '-' in a long name, '?' in a short one) after its dashes, and trips
// over an option whose name that leaves empty: "--=", "-=", "--" and a
// control character.
bool HasNoOptionName(const std::string& argument)
{
    const size_t dashes = argument.rfind("--", 0) == 0 ? 2 : argument.rfind('-', 0) == 0 ? 1 : 0;
    if (dashes == 0 || argument.size() == dashes)
        return false;
    const wxUniChar first = *wxString::FromUTF8(argument.substr(dashes)).begin();
    return !(wxIsalnum(first) || first == '_' || first == (dashes == 2 ? '-' : '?'));
}

// The command line as the parser can take it: a file name given to --log
// stays the bytes it is (a file system takes any), every other argument must
// be UTF-8 and is named (escaped, as every rejected text) when it is not, and an
// option without a name is refused before the parser trips over it.
struct PreparedArguments {
    std::vector<std::wstring> arguments;
    std::optional<std::string> logFile;
    std::string error;
};

PreparedArguments Prepare(int argc, const char* const* argv)
{
    constexpr const char* kLogPlaceholder = "LOG-FILE";
    PreparedArguments prepared;
    for (int i = 0; i < argc; ++i) {
        std::string argument = argv[i];
        if (i > 0 && argument == "--log" && i + 1 < argc) {
            prepared.arguments.push_back(L"--log");
            prepared.logFile = argv[++i];
            prepared.arguments.push_back(wxString(kLogPlaceholder).ToStdWstring());
            continue;
        }
        if (i > 0 && argument.rfind("--log=", 0) == 0) {
            prepared.logFile = argument.substr(6);
            argument = std::string("--log=") + kLogPlaceholder;
        }
        if (!Platform::IsUtf8(argument)) {
            const std::string previous = i > 1 ? argv[i - 1] : "";
            const CommandLineOption* option = previous.rfind("--", 0) == 0 ? FindOption(previous.substr(2)) : nullptr;
            prepared.error = option != nullptr && option->type == wxCMD_LINE_OPTION
                                 ? previous + ":" + option->value + " is not UTF-8 text: '" + argument + "'"
                                 : "argument '" + argument + "' is not UTF-8 text";
            return prepared;
        }
        if (i > 0 && HasNoOptionName(argument)) {
            prepared.error = "unknown option '" + argument + "'";
            return prepared;
        }
        // The simulate option's value is optional, which the parser does not
        // know: a plain --simulate is the same as an empty fault list.
        if (i > 0 && argument == "--simulate")
            argument = "--simulate=";
        prepared.arguments.push_back(wxString::FromUTF8(argument).ToStdWstring());
    }
    return prepared;
}

bool AsksForJson(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--json")
            return true;
    return false;
}

bool ReadSeconds(const wxCmdLineParser& parser, const char* name, int defaultSeconds, int* seconds, std::string* error)
{
    long value = defaultSeconds;
    if (parser.Found(name, &value) && (value < 1 || value > ProgramOptions::kMaxWaitSeconds)) {
        *error =
            std::string("--") + name + ": SECONDS must be from 1 to " + std::to_string(ProgramOptions::kMaxWaitSeconds);
        return false;
    }
    *seconds = static_cast<int>(value);
    return true;
}

}  // namespace

const CommandLineOption* CommandLineOptions(size_t* count)
{
    *count = sizeof kCommandLineOptions / sizeof kCommandLineOptions[0];
    return kCommandLineOptions;
}

std::vector<std::string> UsageItems(unsigned where)
{
    std::vector<std::string> items;
    bool quietOrVerbose = false;
    for (const CommandLineOption& option : kCommandLineOptions) {
        const std::string name = option.longName;
        if ((option.flags & wxCMD_LINE_HIDDEN) || (option.where & where) == 0 || option.where == kEverywhere ||
            name == "cli" || name == "list" || name == "all")
            continue;
        // The two that exclude each other share one bracket.
        if (name == "quiet" || name == "verbose") {
            if (!quietOrVerbose)
                items.push_back("[-q | -v]");
            quietOrVerbose = true;
            continue;
        }
        items.push_back("[--" + name + option.value + "]");
    }
    return items;
}

std::string OptionNames(const CommandLineOption& option)
{
    const std::string longName = std::string("--") + option.longName + option.value;
    return option.shortName ? std::string("-") + option.shortName + ", " + longName : longName;
}

const std::vector<UsageForm>& UsageForms()
{
    static const std::vector<UsageForm> kForms = {
        {"", kWindow},      {" --cli", kTerminal},         {" --cli --all", kAll},
        {" --list", kList}, {" -V | --version", kVersion}, {" -h | --help", 0}};
    return kForms;
}

std::string UsageLines()
{
    std::string text;
    const std::string program = ProgramInfo::kCommandName;
    for (const auto& [action, where] : UsageForms()) {
        const std::string start = (text.empty() ? "Usage: " : "       ") + program + action;
        const std::vector<std::string> items = where == 0 ? std::vector<std::string>() : UsageItems(where);
        // Continued lines start below the first option.
        const size_t indent = std::string("Usage: ").size() + program.size() + 1;
        text += start + (items.empty() ? "" : " " + WrappedItems(items, start.size() + 1, indent, kHelpWidth)) + "\n";
    }
    return text;
}

ProgramOptions ParseProgramOptions(int argc, const char* const* argv)
{
    const bool json = AsksForJson(argc, argv);
    PreparedArguments prepared = Prepare(argc, argv);
    if (!prepared.error.empty())
        return Rejected(prepared.error, json);
    std::vector<wxChar*> argumentPointers;
    for (std::wstring& argument : prepared.arguments)
        argumentPointers.push_back(argument.data());
    const std::vector<wxCmdLineEntryDesc> entries = ParserEntries();
    wxCmdLineParser parser(entries.data(), static_cast<int>(argumentPointers.size()), argumentPointers.data());
    parser.SetSwitchChars("-");

    CCollectedOutput output;
    const int parsed = parser.Parse(false);
    if (parsed == -1) {
        ProgramOptions options;
        options.action = Action::ShowHelp;
        options.text = HelpText();
        return options;
    }
    if (parsed != 0)
        return Rejected(output.Text(), json);

    ProgramOptions options;
    options.json = parser.Found("json");
    if (parser.Found("version"))
        options.action = Action::ShowVersion;
    else if (parser.Found("list"))
        options.action = Action::ListInstruments;
    else if (parser.Found("cli"))
        options.action = Action::RunTerminal;
    else
        options.action = Action::RunWindow;
    // --version, as --help, wins over whatever else the command line asks.
    if (options.action == Action::ShowVersion)
        return options;
    for (const std::string& refused : {RepeatedOption(parser), MisplacedOption(parser, options.action)})
        if (!refused.empty())
            return Rejected(refused, json);

    wxString faults;
    if (parser.Found("simulate", &faults)) {
        const Sim::SimBusSettingsResult settings =
            Sim::ParseSimBusSettings(faults.utf8_string(), Sim::SimSettings::Realistic());
        if (!settings.ok)
            return Rejected("--simulate: " + settings.error, json);
        options.transport.simulation = settings.bus;
    }
    std::string error;
    if (!ReadSeconds(parser, "wait", ProgramOptions::kDefaultWaitSeconds, &options.waitSeconds, &error) ||
        !ReadSeconds(parser, "reboot-wait", ProgramOptions::kDefaultRebootWaitSeconds, &options.rebootWaitSeconds,
                     &error))
        return Rejected(error, json);
    wxString serial;
    if (parser.Found("serial", &serial)) {
        if (serial.empty())
            return Rejected("--serial: SERIAL must not be empty", json);
        options.transport.serialNumber = serial.utf8_string();
    }
    if (parser.Found("log")) {
        if (!prepared.logFile || prepared.logFile->empty())
            return Rejected("--log: FILE must not be empty", json);
        options.logFile = *prepared.logFile;
    }
    if (parser.Found("quiet"))
        options.verbosity = ProgramOptions::Verbosity::Quiet;
    else if (parser.Found("verbose"))
        options.verbosity = ProgramOptions::Verbosity::Verbose;
    options.all = parser.Found("all");
    options.reinstall = parser.Found("reinstall");
    options.allowOlder = parser.Found("allow-older");
    wxString root;
    if (parser.Found("root", &root)) {
        if (root.empty())
            return Rejected("--root: DIR must not be empty", json);
        // The installer is started elsewhere and must find the same place.
        std::error_code ignored;
        options.systemRoot = std::filesystem::absolute(root.utf8_string(), ignored);
    }
    return options;
}
