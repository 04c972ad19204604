/*
 * Gives command lines to ParseProgramOptions and checks the ProgramOptions it returns. Parse
 * supplies the program name as the first argument, and ParseWords goes through it for words made
 * at run time. A refused command line comes back as an ordinary result too, with
 * Action::UsageError and a text that names what was wrong. The help text is checked twice: for its
 * layout, and as a source of command lines that are fed back to the parser.
 */
#include "app/ProgramOptions.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Action = ProgramOptions::Action;
using Verbosity = ProgramOptions::Verbosity;

// The vector is taken by value, so putting the name in front leaves the caller's list alone. No
// null pointer follows the last argument as it would in main; the count alone tells the parser
// where to stop.
ProgramOptions Parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "tessaly-os-update");
    return ParseProgramOptions(static_cast<int>(arguments.size()), arguments.data());
}

ProgramOptions ParseWords(const std::vector<std::string>& arguments)
{
    std::vector<const char*> pointers;
    // The loop variable must be a reference: the pointers have to lead into the caller's strings,
    // which outlive the call, and not into copies that end with each round.
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    return Parse(pointers);
}

TEST(ProgramOptions, ActionsAndValues)
{
    struct Case {
        std::vector<const char*> arguments;
        Action action;
        bool simulated;
        int waitSeconds;
    };
    // 30 is expected wherever --wait is absent. Its value may follow "=" or be the next word, and
    // it may stand before --cli or after it. "--simulate=" with nothing behind it still simulates,
    // and --version wins over --cli instead of clashing with it.
    const Case cases[] = {
        {{}, Action::RunWindow, false, 30},
        {{"--cli"}, Action::RunTerminal, false, 30},
        {{"--cli", "--wait", "2"}, Action::RunTerminal, false, 2},
        {{"--wait=45", "--cli", "--simulate"}, Action::RunTerminal, true, 45},
        {{"--simulate=erase-nak=3"}, Action::RunWindow, true, 30},
        {{"--simulate="}, Action::RunWindow, true, 30},
        {{"--help"}, Action::ShowHelp, false, 30},
        {{"-h"}, Action::ShowHelp, false, 30},
        {{"--version", "--cli"}, Action::ShowVersion, false, 30},
        {{"-V"}, Action::ShowVersion, false, 30},
        {{"--list"}, Action::ListInstruments, false, 30},
        {{"--list", "--simulate"}, Action::ListInstruments, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.arguments.begin(), c.arguments.end())));
        const ProgramOptions options = Parse(c.arguments);
        EXPECT_EQ(c.action, options.action) << options.text;
        EXPECT_EQ(c.simulated, options.transport.simulation.has_value());
        EXPECT_EQ(c.waitSeconds, options.waitSeconds);
    }
}

TEST(ProgramOptions, TerminalChoicesAreRead)
{
    const ProgramOptions plain = Parse({"--cli"});
    EXPECT_EQ(Verbosity::Normal, plain.verbosity);
    EXPECT_FALSE(plain.reinstall || plain.allowOlder || plain.json);
    EXPECT_TRUE(plain.transport.serialNumber.empty());
    EXPECT_TRUE(plain.logFile.empty());

    const ProgramOptions all = Parse({"--cli", "--quiet", "--reinstall", "--allow-older", "--json", "--serial",
                                      "TSY-0245-0002", "--log", "/tmp/update.log"});
    EXPECT_EQ(Action::RunTerminal, all.action) << all.text;
    EXPECT_EQ(Verbosity::Quiet, all.verbosity);
    EXPECT_TRUE(all.reinstall && all.allowOlder && all.json);
    EXPECT_EQ("TSY-0245-0002", all.transport.serialNumber);
    EXPECT_EQ("/tmp/update.log", all.logFile);

    EXPECT_EQ(Verbosity::Verbose, Parse({"--cli", "--verbose"}).verbosity);
    EXPECT_EQ(Verbosity::Verbose, Parse({"--cli", "-v"}).verbosity);
    EXPECT_EQ(Verbosity::Quiet, Parse({"--cli", "-q"}).verbosity);
    EXPECT_EQ("TSY-1", Parse({"--serial=TSY-1"}).transport.serialNumber) << "the window takes --serial too";
    EXPECT_TRUE(Parse({"--list", "--json"}).json);
    EXPECT_TRUE(Parse({"--cli", "--all", "--json"}).all);
    EXPECT_FALSE(plain.all);
    const ProgramOptions version = Parse({"--version", "--json"});
    EXPECT_EQ(Action::ShowVersion, version.action);
    EXPECT_TRUE(version.json);
    const ProgramOptions refused = Parse({"--cli", "--json", "--wait", "0"});
    EXPECT_EQ(Action::UsageError, refused.action);
    EXPECT_TRUE(refused.json) << "a usage error is told as JSON when JSON was asked for";
}

// Waiting for an instrument to appear and for one to come back after a
// restart are bounded apart: a short --wait must not fail a slow reboot.
TEST(ProgramOptions, TheRebootHasItsOwnBound)
{
    const ProgramOptions plain = Parse({"--cli", "--wait", "1"});
    EXPECT_EQ(1, plain.waitSeconds);
    EXPECT_EQ(ProgramOptions::kDefaultRebootWaitSeconds, plain.rebootWaitSeconds);
    // The comparison above would follow any change of the constant; this line pins the number
    // itself.
    EXPECT_EQ(60, ProgramOptions::kDefaultRebootWaitSeconds);
    const ProgramOptions bounded = Parse({"--cli", "--reboot-wait=120"});
    EXPECT_EQ(ProgramOptions::kDefaultWaitSeconds, bounded.waitSeconds);
    EXPECT_EQ(120, bounded.rebootWaitSeconds);
}

// A file system takes any bytes for a name; the log's name is kept as given.
TEST(ProgramOptions, ALogFileNameIsTheBytesItIs)
{
    // 0xe9 followed by a dot is not valid UTF-8, and neither are 0xff and 0xfe, yet the name comes
    // back byte for byte in both forms of the option. --serial differs: it refuses such bytes, as
    // the usage errors below show.
    EXPECT_EQ("/tmp/caf\xe9.log", Parse({"--cli", "--log", "/tmp/caf\xe9.log"}).logFile);
    EXPECT_EQ("/tmp/\xff\xfe.log", Parse({"--log=/tmp/\xff\xfe.log"}).logFile);
    const ProgramOptions missing = Parse({"--cli", "--log"});
    EXPECT_EQ(Action::UsageError, missing.action);
}

TEST(ProgramOptions, SimulationStartsRealisticAndTakesTheFaults)
{
    const ProgramOptions plain = Parse({"--simulate"});
    ASSERT_TRUE(plain.transport.simulation);
    ASSERT_EQ(1u, plain.transport.simulation->instruments.size());
    EXPECT_EQ(Sim::SimSettings::Realistic().rebootMs, plain.transport.simulation->instruments[0].rebootMs);
    EXPECT_FALSE(plain.transport.simulation->instruments[0].eraseNakSector);

    // A fault without "@" goes to each instrument, so both get erase-nak=3 and reboot-ms=0.
    // "busy@2" counts from one and reaches instruments[1] alone. instruments=2 stands last, yet
    // the faults before it apply to both. What no fault names, such as eraseMs, keeps its
    // realistic value.
    const ProgramOptions faulty = Parse({"--simulate=erase-nak=3,reboot-ms=0,busy@2,instruments=2"});
    ASSERT_TRUE(faulty.transport.simulation) << faulty.text;
    ASSERT_EQ(2u, faulty.transport.simulation->instruments.size());
    for (const Sim::SimSettings& instrument : faulty.transport.simulation->instruments) {
        EXPECT_EQ(3u, instrument.eraseNakSector.value());
        EXPECT_EQ(0u, instrument.rebootMs);
        EXPECT_EQ(Sim::SimSettings::Realistic().eraseMs, instrument.eraseMs);
    }
    EXPECT_FALSE(faulty.transport.simulation->instruments[0].busy);
    EXPECT_TRUE(faulty.transport.simulation->instruments[1].busy);
}

TEST(ProgramOptions, HelpListsEveryOptionWithinEightyColumns)
{
    const std::string usage = Parse({"--help"}).text;
    for (const char* option :
         {"-h, --help", "-V, --version", "--simulate[=FAULTS]", "--cli", "--wait SECONDS", "--reboot-wait SECONDS",
          "--list", "-q, --quiet", "-v, --verbose", "--reinstall", "--allow-older", "--serial SERIAL", "--json",
          "--log FILE", "Exit status:", "tessaly-os-update(1)"})
        EXPECT_NE(std::string::npos, usage.find(option)) << option;
    EXPECT_EQ(std::string::npos, usage.find("--root")) << "a test's option is not offered";

    std::istringstream all(usage);
    for (std::string line; std::getline(all, line);)
        EXPECT_LE(line.size(), 80u) << line;

    // Every description, and every line it continues on, starts in one
    // column, two blanks after the names.
    const size_t start = usage.find("Options:\n") + 9;
    // Only the option list is read: from behind the heading, whose nine characters were skipped,
    // to the next blank line.
    std::istringstream lines(usage.substr(start, usage.find("\n\n", start) - start));
    std::set<size_t> columns;
    for (std::string line; std::getline(lines, line);) {
        const size_t names = line.find("-");
        // A first dash at 0 to 6 marks a line that begins with an option; its gap is the first
        // pair of blanks after the names. Other lines are continuations, which may hold a dash
        // further on, and are measured from 0. In "  -q, --quiet  Text" the dash is at 2, the gap
        // at 13 and the description at 15.
        const size_t gap = names == std::string::npos || names > 6 ? 0 : line.find("  ", names);
        // An option with no pair of blanks after it has no description to measure; going on would
        // put npos among the columns.
        ASSERT_NE(std::string::npos, gap) << line;
        columns.insert(line.find_first_not_of(' ', gap));
    }
    EXPECT_EQ(1u, columns.size()) << usage;
}

// Every form the usage lines show, with its placeholders filled in, is one
// the parser takes: the usage never promises what the parser refuses.
TEST(ProgramOptions, EveryFormTheUsageLinesShowIsAccepted)
{
    const std::string help = Parse({"-h"}).text;
    const std::string usage = help.substr(0, help.find("\n\n"));
    std::vector<std::string> lines;
    std::string current;
    std::istringstream stream(usage);
    for (std::string line; std::getline(stream, line);) {
        // A continued line starts with blanks; a new form with the name.
        if (line.find("tessaly-os-update") != std::string::npos && !current.empty()) {
            // A line with the program name completes the form gathered so far. At the first line
            // nothing is gathered yet, hence the test for an empty current.
            lines.push_back(current);
            current.clear();
        }
        current += " " + line.substr(line.find_first_not_of(' '));
    }
    lines.push_back(current);
    // The number is fixed so that a form merged with its neighbour or lost by a change of layout
    // fails here instead of going unparsed.
    ASSERT_EQ(6u, lines.size()) << usage;

    // The pairs are applied in this order. "[=FAULTS]" must be filled in before the last pair
    // drops the brackets, or "=FAULTS" would be left as it is. Dropping the brackets also means
    // that a form is tried with its optional parts all given at once.
    const std::vector<std::pair<std::regex, std::string>> fillIns = {{std::regex("SECONDS"), "5"},
                                                                     {std::regex("SERIAL"), "TSY-0245-0001"},
                                                                     {std::regex("FILE"), "/tmp/x.log"},
                                                                     {std::regex("\\[=FAULTS\\]"), "=erase-nak=3"},
                                                                     {std::regex("\\[|\\]"), ""}};
    for (std::string line : lines) {
        line = line.substr(line.find("tessaly-os-update") + std::string("tessaly-os-update").size());
        for (const auto& [placeholder, value] : fillIns)
            line = std::regex_replace(line, placeholder, value);
        // Alternatives: each side of a "|" on its own.
        std::vector<std::string> variants = {line};
        const std::regex choice("(\\S+) \\| (\\S+)");
        std::smatch match;
        // Each round settles the leftmost choice in every variant and doubles their number: "a | b
        // c | d" becomes "a c | d" and "b c | d", then "a c", "a d", "b c" and "b d". The variants
        // have equally many choices left, so looking at the first is enough to know when to stop.
        while (std::regex_search(variants.front(), match, choice)) {
            std::vector<std::string> next;
            for (const std::string& variant : variants) {
                next.push_back(std::regex_replace(variant, choice, "$1", std::regex_constants::format_first_only));
                next.push_back(std::regex_replace(variant, choice, "$2", std::regex_constants::format_first_only));
            }
            variants = next;
        }
        for (const std::string& variant : variants) {
            std::vector<std::string> arguments;
            std::istringstream words(variant);
            for (std::string word; words >> word;)
                arguments.push_back(word);
            const ProgramOptions options = ParseWords(arguments);
            EXPECT_NE(Action::UsageError, options.action) << variant << ": " << options.text;
        }
    }
}

TEST(ProgramOptions, UsageErrorsNameWhatWasWrong)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* named;
    };
    // The text names the culprit in a readable form: -q is reported as --quiet, and an escape byte
    // as the four characters \x1b. Values out of range are refused, not brought into it: 0, -5 and
    // 100000 for --wait. Plain --simulate does not take the next word, so "erase-nak=3" is left
    // over and refused. An option given twice is an error even when its two forms are mixed, as in
    // --wait=5 --wait 6; the last one does not win.
    const Case cases[] = {
        {{"--bogus"}, "bogus"},
        {{"--simulate=foo"}, "foo"},
        {{"--simulate=erase-nak=x"}, "erase-nak"},
        {{"--simulate=instruments=2,unplug=40@3"}, "bad instrument '@3' for fault 'unplug'"},
        {{"--cli", "--wait", "soon"}, "wait"},
        {{"--cli", "--wait", "0"}, "--wait"},
        {{"--cli", "--wait", "-5"}, "--wait"},
        {{"--cli", "--wait", "100000"}, "--wait"},
        {{"--cli", "--wait"}, "wait"},
        {{"--simulate", "erase-nak=3"}, "erase-nak=3"},
        {{"--cli", "--quiet", "--verbose"}, "--quiet and --verbose"},
        {{"--reinstall"}, "--reinstall needs --cli"},
        {{"--list", "--allow-older"}, "--allow-older needs --cli"},
        {{"--quiet"}, "--quiet needs --cli"},
        {{"--wait", "5"}, "--wait needs --cli"},
        {{"--json"}, "--json needs --cli, --list or --version"},
        {{"--cli", "--reboot-wait", "0"}, "--reboot-wait: SECONDS must be from 1 to 86400"},
        {{"--reboot-wait=5"}, "--reboot-wait needs --cli"},
        {{"-q"}, "--quiet needs --cli"},
        {{"--cli", "-q", "-v"}, "--quiet and --verbose"},
        // A toolkit's assertion once; a plain usage error now.
        {{"--="}, "unknown option '--='"},
        {{"--=x"}, "unknown option '--=x'"},
        {{"--\x0f"}, "unknown option '--\\x0f'"},
        {{"-\x1b"}, "unknown option '-\\x1b'"},
        // Control characters in what is named are escaped too.
        {{"--cli", "\x1b[2J"}, "'\\x1b[2J'"},
        {{"--simulate=bu\tsy"}, "'bu\\x09sy'"},
        // Bytes that are no UTF-8 are named, escaped, never as an empty text.
        {{"--cli", "--serial", "\xff"}, "--serial: SERIAL is not UTF-8 text: '\\xff'"},
        {{"--cli", "--serial=a\xfe"}, "'--serial=a\\xfe' is not UTF-8 text"},
        // Past U+10FFFF: once taken, and then the toolkit's assertion.
        {{"--cli", "--serial", "\xf4\x96\x90\x90"}, "not UTF-8 text: '\\xf4\\x96\\x90\\x90'"},
        {{"--list", "--log", "x.log"}, "--log"},
        {{"--cli", "--serial"}, "serial"},
        {{"--cli", "--serial="}, "--serial"},
        {{"--cli", "--log="}, "--log"},
        {{"--cli", "--list"}, "--cli and --list exclude each other"},
        {{"--all"}, "--all needs --cli"},
        {{"--cli", "--all", "--serial", "a"}, "--all and --serial exclude each other"},
        {{"--cli", "--all", "--log", "x.log"}, "--all and --log exclude each other"},
        {{"--cli", "--serial", "a", "--serial", "b"}, "--serial given more than once"},
        {{"--cli", "--wait=5", "--wait", "6"}, "--wait given more than once"},
        {{"--simulate", "--simulate=busy"}, "--simulate given more than once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const ProgramOptions options = Parse(c.arguments);
        EXPECT_EQ(Action::UsageError, options.action);
        EXPECT_NE(std::string::npos, options.text.find(c.named)) << options.text;
    }
}

}  // namespace
