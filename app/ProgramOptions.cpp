#include "ProgramOptions.h"

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const wxCmdLineEntryDesc kOptions[] = {
    {wxCMD_LINE_SWITCH, nullptr, "help", "show these options and exit", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", "show the program's name, build and the OS version it carries",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "simulate",
     "update a simulated instrument, plugged in a moment after start; FAULTS is a comma-separated list such as "
     "erase-nak=3,reboot-ms=0 (plain --simulate: none)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "cli", "run in the terminal instead of the window", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "list",
     "list the instruments found (slot, path, description, serial number, product ID, running program, hardware "
     "revision, buffer size) and exit",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "wait", "terminal: seconds to wait for an instrument (default 30)",
     wxCMD_LINE_VAL_NUMBER, 0},
    {wxCMD_LINE_OPTION, nullptr, "root", "look for the installed driver below DIR (for tests)", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_HIDDEN},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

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
    wxCmdLineParser parser(kOptions, argc, argumentPointers.data());
    parser.SetSwitchChars("-");

    CCollectedOutput output;
    const int parsed = parser.Parse(false);
    if (parsed == -1) {
        ProgramOptions options;
        options.action = ProgramOptions::Action::ShowHelp;
        options.text = parser.GetUsageString().utf8_string();
        return options;
    }
    if (parsed != 0)
        return Rejected(output.Text());

    ProgramOptions options;
    if (parser.Found("version")) {
        options.action = ProgramOptions::Action::ShowVersion;
        return options;
    }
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
    wxString root;
    if (parser.Found("root", &root)) {
        if (root.empty())
            return Rejected("--root: DIR must not be empty");
        // The installer is started elsewhere and must find the same place.
        std::error_code error;
        options.systemRoot = std::filesystem::absolute(root.utf8_string(), error);
    }
    if (parser.Found("list"))
        options.action = ProgramOptions::Action::ListInstruments;
    else if (parser.Found("cli"))
        options.action = ProgramOptions::Action::RunTerminal;
    else
        options.action = ProgramOptions::Action::RunWindow;
    return options;
}
