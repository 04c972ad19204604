#include "ProgramOptions.h"

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// One option as the parser takes it and as the help shows it. The help is
// written from this table, so it never promises a form the parser refuses.
struct CommandLineOption {
    wxCmdLineEntryType type;
    const char* shortName;
    const char* longName;
    // As shown after the name: " SECONDS", or "[=FAULTS]" for the one
    // option whose value may be left out.
    const char* value;
    wxCmdLineParamType valueType;
    const char* help;
    // wxCMD_LINE_HIDDEN: taken, but left out of the help.
    int flags = 0;
};

const CommandLineOption kCommandLineOptions[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "", wxCMD_LINE_VAL_NONE, "show these options and exit"},
    {wxCMD_LINE_SWITCH, "V", "version", "", wxCMD_LINE_VAL_NONE,
     "show the program's name, build and the OS version it carries, and exit"},
    {wxCMD_LINE_SWITCH, nullptr, "cli", "", wxCMD_LINE_VAL_NONE, "run in the terminal instead of the window"},
    {wxCMD_LINE_OPTION, nullptr, "wait", " SECONDS", wxCMD_LINE_VAL_NUMBER,
     "terminal: how long to wait for an instrument, 1 to 86400 (default 30)"},
    {wxCMD_LINE_SWITCH, nullptr, "quiet", "", wxCMD_LINE_VAL_NONE, "terminal: leave out progress and information"},
    {wxCMD_LINE_SWITCH, nullptr, "verbose", "", wxCMD_LINE_VAL_NONE,
     "terminal: also print each state change, request and reply, with a time stamp"},
    {wxCMD_LINE_SWITCH, nullptr, "reinstall", "", wxCMD_LINE_VAL_NONE,
     "terminal: install even when the instrument runs this OS already"},
    {wxCMD_LINE_SWITCH, nullptr, "allow-older", "", wxCMD_LINE_VAL_NONE,
     "terminal: install even when the instrument runs a newer OS"},
    {wxCMD_LINE_OPTION, nullptr, "serial", " SERIAL", wxCMD_LINE_VAL_STRING,
     "only the instrument with this serial number (needed when several are connected)"},
    {wxCMD_LINE_SWITCH, nullptr, "json", "", wxCMD_LINE_VAL_NONE,
     "terminal and --list: print JSON (with --cli one object per line for each event)"},
    {wxCMD_LINE_OPTION, nullptr, "log", " FILE", wxCMD_LINE_VAL_STRING,
     "write the session's log to FILE instead of ~/.local/state/tessaly-os-update/"},
    {wxCMD_LINE_SWITCH, nullptr, "list", "", wxCMD_LINE_VAL_NONE,
     "list the instruments found (slot, path, description, serial number, product ID, running program, hardware "
     "revision, buffer size) and exit"},
    {wxCMD_LINE_OPTION, nullptr, "simulate", "[=FAULTS]", wxCMD_LINE_VAL_STRING,
     "update a simulated instrument, plugged in a moment after start; FAULTS is a comma-separated list such as "
     "erase-nak=3,reboot-ms=0"},
    {wxCMD_LINE_OPTION, nullptr, "root", " DIR", wxCMD_LINE_VAL_STRING,
     "look for the installed driver below DIR (for tests)", wxCMD_LINE_HIDDEN},
};

constexpr const char* kUsageLines =
    "Usage: tessaly-os-update [--simulate[=FAULTS]] [--serial SERIAL] [--log FILE]\n"
    "       tessaly-os-update --cli [--wait SECONDS] [--quiet | --verbose] [--json] [--reinstall] [--allow-older]\n"
    "                         [--serial SERIAL] [--log FILE] [--simulate[=FAULTS]]\n"
    "       tessaly-os-update --list [--json] [--serial SERIAL] [--simulate[=FAULTS]]\n"
    "       tessaly-os-update -h | --help | -V | --version\n";

std::vector<wxCmdLineEntryDesc> ParserEntries()
{
    std::vector<wxCmdLineEntryDesc> entries;
    for (const CommandLineOption& option : kCommandLineOptions) {
        const int flags = option.flags | (std::string(option.longName) == "help" ? wxCMD_LINE_OPTION_HELP : 0);
        entries.push_back({option.type, option.shortName, option.longName, option.help, option.valueType, flags});
    }
    entries.push_back({wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0});
    return entries;
}

std::string OptionNames(const CommandLineOption& option)
{
    std::string names = option.shortName ? std::string("  -") + option.shortName + ", " : std::string("      ");
    return names + "--" + option.longName + option.value;
}

// Every description starts in the same column, two after the longest names.
std::string HelpText()
{
    size_t column = 0;
    for (const CommandLineOption& option : kCommandLineOptions)
        if (!(option.flags & wxCMD_LINE_HIDDEN))
            column = std::max(column, OptionNames(option).size() + 2);
    std::string text = kUsageLines;
    text += "\nOptions:\n";
    for (const CommandLineOption& option : kCommandLineOptions) {
        if (option.flags & wxCMD_LINE_HIDDEN)
            continue;
        std::string names = OptionNames(option);
        names.resize(column, ' ');
        text += names + option.help + "\n";
    }
    return text;
}

// The parser reports what it rejects through the toolkit's message output;
// collect that instead of letting it reach the terminal half-formatted.
class CCollectedOutput : public wxMessageOutput {
public:
    CCollectedOutput() : previous(wxMessageOutput::Set(this)) {}
    ~CCollectedOutput() override { wxMessageOutput::Set(previous); }

    void Output(const wxString& text) override { collected += text; }

    std::string Text() const { return wxString(collected).Trim().utf8_string(); }

private:
    wxMessageOutput* previous;
    wxString collected;
};

ProgramOptions Rejected(std::string text)
{
    ProgramOptions options;
    options.action = ProgramOptions::Action::UsageError;
    options.text = std::move(text);
    return options;
}

// Options that make sense only for some actions are refused elsewhere
// rather than silently ignored: a script that passes --reinstall to the
// window would otherwise believe it had been heard.
std::string MisplacedOption(const wxCmdLineParser& parser, ProgramOptions::Action action)
{
    const bool terminal = action == ProgramOptions::Action::RunTerminal;
    const bool list = action == ProgramOptions::Action::ListInstruments;
    for (const char* name : {"quiet", "verbose", "reinstall", "allow-older", "wait"})
        if (parser.Found(name) && !terminal)
            return std::string("--") + name + " needs --cli";
    if (parser.Found("json") && !terminal && !list)
        return "--json needs --cli or --list";
    if (parser.Found("log") && list)
        return "--log is for updates, not --list";
    if (parser.Found("quiet") && parser.Found("verbose"))
        return "--quiet and --verbose exclude each other";
    if (parser.Found("cli") && list)
        return "--cli and --list exclude each other";
    return {};
}

// The parser keeps one value of an option given twice; which one a script
// meant cannot be told.
std::string RepeatedOption(const wxCmdLineParser& parser)
{
    std::set<std::string> seen;
    for (const wxCmdLineArg& argument : parser.GetArguments()) {
        if (argument.GetKind() == wxCMD_LINE_PARAM)
            continue;
        const std::string name = argument.GetLongName().utf8_string();
        if (!seen.insert(name).second)
            return "--" + name + " given more than once";
    }
    return {};
}

}  // namespace

ProgramOptions ParseProgramOptions(int argc, const char* const* argv)
{
    // The simulate option's value is optional, which the parser does not
    // know: a plain --simulate is the same as an empty fault list.
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i) {
        const wxString argument = wxString::FromUTF8(argv[i]);
        arguments.push_back((i > 0 && argument == "--simulate" ? wxString("--simulate=") : argument).ToStdWstring());
    }
    std::vector<wxChar*> argumentPointers;
    for (std::wstring& argument : arguments)
        argumentPointers.push_back(argument.data());
    const std::vector<wxCmdLineEntryDesc> entries = ParserEntries();
    wxCmdLineParser parser(entries.data(), argc, argumentPointers.data());
    parser.SetSwitchChars("-");

    CCollectedOutput output;
    const int parsed = parser.Parse(false);
    if (parsed == -1) {
        ProgramOptions options;
        options.action = ProgramOptions::Action::ShowHelp;
        options.text = HelpText();
        return options;
    }
    if (parsed != 0)
        return Rejected(output.Text());

    ProgramOptions options;
    if (parser.Found("version")) {
        options.action = ProgramOptions::Action::ShowVersion;
        return options;
    }
    if (parser.Found("list"))
        options.action = ProgramOptions::Action::ListInstruments;
    else if (parser.Found("cli"))
        options.action = ProgramOptions::Action::RunTerminal;
    else
        options.action = ProgramOptions::Action::RunWindow;
    for (const std::string& refused : {RepeatedOption(parser), MisplacedOption(parser, options.action)})
        if (!refused.empty())
            return Rejected(refused);

    wxString faults;
    if (parser.Found("simulate", &faults)) {
        const Sim::SimSettingsResult settings =
            Sim::ParseSimSettings(faults.utf8_string(), Sim::SimSettings::Realistic());
        if (!settings.ok)
            return Rejected("--simulate: " + settings.error);
        options.transport.simulation = settings.settings;
    }
    long wait = ProgramOptions::kDefaultWaitSeconds;
    if (parser.Found("wait", &wait) && (wait < 1 || wait > ProgramOptions::kMaxWaitSeconds))
        return Rejected("--wait: SECONDS must be from 1 to " + std::to_string(ProgramOptions::kMaxWaitSeconds));
    options.waitSeconds = static_cast<int>(wait);
    wxString serial;
    if (parser.Found("serial", &serial)) {
        if (serial.empty())
            return Rejected("--serial: SERIAL must not be empty");
        options.transport.serialNumber = serial.utf8_string();
    }
    wxString logFile;
    if (parser.Found("log", &logFile)) {
        if (logFile.empty())
            return Rejected("--log: FILE must not be empty");
        options.logFile = logFile.utf8_string();
    }
    if (parser.Found("quiet"))
        options.verbosity = ProgramOptions::Verbosity::Quiet;
    else if (parser.Found("verbose"))
        options.verbosity = ProgramOptions::Verbosity::Verbose;
    options.reinstall = parser.Found("reinstall");
    options.allowOlder = parser.Found("allow-older");
    options.json = parser.Found("json");
    wxString root;
    if (parser.Found("root", &root)) {
        if (root.empty())
            return Rejected("--root: DIR must not be empty");
        // The installer is started elsewhere and must find the same place.
        std::error_code error;
        options.systemRoot = std::filesystem::absolute(root.utf8_string(), error);
    }
    return options;
}
