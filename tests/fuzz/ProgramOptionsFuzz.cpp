// Arbitrary bytes as the program's command line: the arguments after the
// program's name, each ended by a 0 byte. What the parser promises, besides
// not crashing and not tripping the toolkit's assertions:
// - a usage error says what was wrong in clean text, bytes that are no UTF-8
//   escaped; --help fits 80 columns;
// - what it accepts is inside the bounds --help states (seconds from 1 to
//   86400, one to eight simulated instruments), and an option taken only
//   where it belongs (the terminal's options with --cli, --all without
//   --serial or --log);
// - the options it accepts, written back as a command line, are accepted
//   again as the same options.
#include "CleanText.h"
#include "FuzzInput.h"
#include "SimFaultList.h"

#include "app/ProgramOptions.h"
#include "tests/support/SimSettingsText.h"

#include <wx/debug.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Action = ProgramOptions::Action;
using Verbosity = ProgramOptions::Verbosity;
using FuzzTest::IsCleanText;
using FuzzTest::Require;

constexpr size_t kMostArguments = 64;

void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    std::fprintf(stderr, "toolkit assertion %s in %s (%s:%d): %s\n", static_cast<const char*>(condition.utf8_str()),
                 static_cast<const char*>(function.utf8_str()), static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(message.utf8_str()));
    std::abort();
}

ProgramOptions Parse(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv{"tessaly-os-update"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return ParseProgramOptions(static_cast<int>(argv.size()), argv.data());
}

// Everything the options hold, as one text to compare.
std::string Described(const ProgramOptions& o)
{
    std::ostringstream text;
    text << "action " << static_cast<int>(o.action) << " wait " << o.waitSeconds << " reboot-wait "
         << o.rebootWaitSeconds << " verbosity " << static_cast<int>(o.verbosity) << " all " << o.all << " reinstall "
         << o.reinstall << " allow-older " << o.allowOlder << " json " << o.json << " log [" << o.logFile << "] root ["
         << o.systemRoot.string() << "] serial [" << o.transport.serialNumber << "] text [" << o.text << "]";
    if (o.transport.simulation)
        for (const Sim::SimSettings& settings : o.transport.simulation->instruments)
            text << " simulated [" << TestSupport::SimSettingsText(settings) << "]";
    return text.str();
}

// The command line that asks for what the options say.
std::vector<std::string> CommandLine(const ProgramOptions& o)
{
    std::vector<std::string> arguments;
    if (o.action == Action::RunTerminal)
        arguments.emplace_back("--cli");
    if (o.action == Action::ListInstruments)
        arguments.emplace_back("--list");
    if (o.all)
        arguments.emplace_back("--all");
    if (o.waitSeconds != ProgramOptions::kDefaultWaitSeconds)
        arguments.push_back("--wait=" + std::to_string(o.waitSeconds));
    if (o.rebootWaitSeconds != ProgramOptions::kDefaultRebootWaitSeconds)
        arguments.push_back("--reboot-wait=" + std::to_string(o.rebootWaitSeconds));
    if (o.verbosity == Verbosity::Quiet)
        arguments.emplace_back("-q");
    if (o.verbosity == Verbosity::Verbose)
        arguments.emplace_back("-v");
    if (o.reinstall)
        arguments.emplace_back("--reinstall");
    if (o.allowOlder)
        arguments.emplace_back("--allow-older");
    if (o.json)
        arguments.emplace_back("--json");
    if (!o.transport.serialNumber.empty())
        arguments.push_back("--serial=" + o.transport.serialNumber);
    if (!o.logFile.empty())
        arguments.push_back("--log=" + o.logFile);
    if (o.transport.simulation)
        arguments.push_back("--simulate=" +
                            FuzzTest::SimFaultList(*o.transport.simulation, Sim::SimSettings::Realistic()));
    if (!o.systemRoot.empty())
        arguments.push_back("--root=" + o.systemRoot.string());
    return arguments;
}

void CheckText(const ProgramOptions& options)
{
    std::istringstream lines(options.text);
    for (std::string line; std::getline(lines, line);) {
        Require(IsCleanText(line), "the parser's texts are clean");
        if (options.action == Action::ShowHelp)
            Require(line.size() <= 80, "--help fits 80 columns");
    }
}

void CheckAccepted(const ProgramOptions& o)
{
    Require(o.waitSeconds >= 1 && o.waitSeconds <= ProgramOptions::kMaxWaitSeconds && o.rebootWaitSeconds >= 1 &&
                o.rebootWaitSeconds <= ProgramOptions::kMaxWaitSeconds,
            "seconds from 1 to 86400");
    if (o.transport.simulation)
        Require(!o.transport.simulation->instruments.empty() &&
                    o.transport.simulation->instruments.size() <= Sim::SimBusSettings::kMaxInstruments,
                "one to eight simulated instruments");
    if (o.action != Action::RunTerminal)
        Require(!o.all && !o.reinstall && !o.allowOlder && o.verbosity == Verbosity::Normal &&
                    o.waitSeconds == ProgramOptions::kDefaultWaitSeconds &&
                    o.rebootWaitSeconds == ProgramOptions::kDefaultRebootWaitSeconds,
                "the terminal's options only with --cli");
    Require(!o.json || o.action != Action::RunWindow, "--json not for the window");
    Require(o.logFile.empty() || o.action == Action::RunWindow || o.action == Action::RunTerminal,
            "--log only for a session");
    Require(!o.all || (o.transport.serialNumber.empty() && o.logFile.empty()), "--all without --serial or --log");
    Require(o.systemRoot.empty() || o.systemRoot.is_absolute(), "--root as an absolute path");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool handlerSet = (wxSetAssertHandler(&FailOnAssert), true);
    (void)handlerSet;
    // Each argument ends at a 0 byte, the last one at the input's end.
    std::vector<std::string> arguments;
    std::string argument;
    for (size_t i = 0; i < size && arguments.size() < kMostArguments; ++i) {
        if (data[i] != 0) {
            argument += static_cast<char>(data[i]);
            continue;
        }
        arguments.push_back(argument);
        argument.clear();
    }
    if (!argument.empty() && arguments.size() < kMostArguments)
        arguments.push_back(argument);
    const ProgramOptions options = Parse(arguments);
    Require(Described(Parse(arguments)) == Described(options), "the same command line, the same options");
    CheckText(options);
    switch (options.action) {
    case Action::UsageError:
        Require(!options.text.empty(), "a usage error says what was wrong");
        return 0;
    case Action::ShowHelp:
    case Action::ShowVersion:
        return 0;
    default:
        break;
    }
    CheckAccepted(options);
    const std::vector<std::string> again = CommandLine(options);
    const ProgramOptions reparsed = Parse(again);
    if (Described(reparsed) != Described(options)) {
        std::string line;
        for (const std::string& argument : again)
            line += " [" + argument + "]";
        std::fprintf(stderr, "written back:%s\nfirst: %s\nagain: %s\n", line.c_str(), Described(options).c_str(),
                     Described(reparsed).c_str());
    }
    Require(Described(reparsed) == Described(options), "the options written back are the same options");
    return 0;
}
