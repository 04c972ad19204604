// The texts about the options agree with the option table and with the
// simulator's fault items: the README as committed, the man pages as the
// build writes them and man shows them.
#include "app/ProgramOptions.h"
#include "app/docs/ReadmeBlocks.h"
#include "sim/instrument/SimSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// What a shell command prints.
std::string Output(const std::string& command)
{
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, read);
    pclose(pipe);
    return output;
}

// A section of a man page as man shows it: from the line that is its name to
// the next line that starts with a capital letter, the next section's name.
std::string Section(const std::string& text, const std::string& first)
{
    const size_t start = text.find("\n" + first + "\n");
    if (start == std::string::npos)
        return "";
    const std::regex next("\n[A-Z]");
    std::smatch match;
    const std::string rest = text.substr(start + first.size() + 2);
    return std::regex_search(rest, match, next) ? rest.substr(0, match.position(0) + 1) : rest;
}

std::string Squeezed(const std::string& text)
{
    return std::regex_replace(std::regex_replace(text, std::regex("\\s+"), " "), std::regex("^ | $"), "");
}

// Each fault item a text names, and whether it is written with a value.
using FaultNames = std::map<std::string, bool>;

FaultNames SimulatorItems()
{
    FaultNames items;
    for (const Sim::SimFaultItem& item : Sim::SimFaultItems())
        items[item.name] = !item.valueHint.empty();
    return items;
}

void AddFaults(const std::string& written, FaultNames* names)
{
    const size_t equals = written.find('=');
    (*names)[written.substr(0, equals)] = equals != std::string::npos;
}

// The README's table of fault items: each row's first cell, `item` or
// `item=N`, one or more.
FaultNames ReadmeFaults(const std::string& readme)
{
    FaultNames names;
    const size_t table = readme.find("| item | the simulated instrument... |");
    if (table == std::string::npos)
        return names;
    std::istringstream lines(readme.substr(table));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);  // |---|---|
    const std::regex code("`([^`]+)`");
    while (std::getline(lines, line) && line.rfind("| `", 0) == 0) {
        const std::string cell = line.substr(1, line.find(" |", 1));
        for (std::sregex_iterator match(cell.begin(), cell.end(), code), end; match != end; ++match)
            AddFaults((*match)[1], &names);
    }
    return names;
}

// The man page's list of fault items: the bold names of each term of its
// section SIMULATED INSTRUMENTS that start with a letter, as
// "\fBerase\-nak=\fIN\fR" does (not "\fB.\fR" in "\fIV\fB.\fIB\fR").
FaultNames ManFaults(const std::string& page)
{
    FaultNames names;
    const size_t start = page.find(".SH \"SIMULATED INSTRUMENTS\"");
    if (start == std::string::npos)
        return names;
    std::istringstream lines(page.substr(start, page.find("\n.SH ", start + 1) - start));
    const std::regex bold("\\\\fB([a-z][^\\\\]*(?:\\\\-[^\\\\]*)*)\\\\f");
    bool term = false;
    for (std::string line; std::getline(lines, line);) {
        if (term)
            for (std::sregex_iterator match(line.begin(), line.end(), bold), end; match != end; ++match)
                AddFaults(std::regex_replace((*match)[1].str(), std::regex("\\\\-"), "-"), &names);
        term = line == ".TP";
    }
    return names;
}

TEST(Docs, TheReadmeShowsTheOptionTable)
{
    const std::string readme = Contents(TESSALY_SOURCE_DIR "/README.md");
    std::string filled;
    std::string error;
    ASSERT_TRUE(FillReadme(readme, &filled, &error)) << error;
    EXPECT_NE(std::string::npos, readme.find(ReadmeUsage())) << "the README lacks its usage lines";
    EXPECT_NE(std::string::npos, readme.find(ReadmeOptions())) << "the README lacks its table of options";
    EXPECT_TRUE(filled == readme) << "README.md differs from the option table; run\n"
                                     "  build/app/docs/tessaly-docs readme README.md\n"
                                  << "It should show:\n"
                                  << ReadmeUsage() << ReadmeOptions();
}

TEST(Docs, FaultListsNameEveryItemOfTheSimulator)
{
    const FaultNames expected = SimulatorItems();
    ASSERT_GT(expected.size(), 20u);
    const std::pair<const char*, FaultNames> lists[] = {
        {"README.md", ReadmeFaults(Contents(TESSALY_SOURCE_DIR "/README.md"))},
        {"tessaly-os-update.1", ManFaults(Contents(TESSALY_MAN_DIR "/tessaly-os-update.1"))},
        {"tessaly-os-update-cli.1", ManFaults(Contents(TESSALY_MAN_DIR "/tessaly-os-update-cli.1"))},
    };
    for (const auto& [text, names] : lists) {
        for (const auto& [name, takesValue] : expected) {
            const auto found = names.find(name);
            if (found == names.end())
                ADD_FAILURE() << text << " does not name the fault item " << name;
            else
                EXPECT_EQ(takesValue, found->second)
                    << text << ": " << name << (takesValue ? " takes" : " takes no") << " value";
        }
        for (const auto& [name, takesValue] : names)
            EXPECT_EQ(1u, expected.count(name)) << text << " names " << name << ", which the simulator does not know";
    }
}

// The pages as man shows them, without a warning: the synopsis the usage
// lines of --help, with the name of each page's program and --cli implied
// in the terminal's; every option of the table in OPTIONS.
TEST(Docs, ManShowsEachPageAsTheOptionTableHasIt)
{
    const std::string usage = Squeezed(UsageLines().substr(std::string("Usage: ").size()));
    const std::string terminalForms = usage.substr(usage.find(" tessaly-os-update ", 1) + 1);
    struct Page {
        const char* program;
        std::string synopsis;
    };
    const Page pages[] = {
        {"tessaly-os-update", usage},
        {"tessaly-os-update-cli",
         std::regex_replace(terminalForms, std::regex("tessaly-os-update( --cli)?"), "tessaly-os-update-cli")},
    };
    size_t count = 0;
    const CommandLineOption* options = CommandLineOptions(&count);
    for (const Page& page : pages) {
        const std::string man = std::string("LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80 man --warnings -E UTF-8 -l ") +
                                TESSALY_MAN_DIR + "/" + page.program + ".1";
        EXPECT_EQ("", Output(man + " 2>&1 >/dev/null")) << page.program << ": man warns";
        const std::string text = Output(man + " 2>/dev/null");
        EXPECT_EQ(page.synopsis, Squeezed(Section(text, "SYNOPSIS"))) << page.program;
        const std::string optionsSection = "\n" + Section(text, "OPTIONS");
        for (size_t i = 0; i < count; ++i) {
            const CommandLineOption& option = options[i];
            const bool shownHere =
                !(option.flags & wxCMD_LINE_HIDDEN) &&
                !(std::string(page.program) == "tessaly-os-update-cli" && std::string(option.longName) == "cli");
            // A term of the list: the names alone on their line, or before
            // the description on theirs.
            const std::string names = std::regex_replace(OptionNames(option), std::regex("[\\[\\]]"), "\\$&");
            const bool found = std::regex_search(optionsSection, std::regex("\n {7}" + names + "(\n| +[A-Z])"));
            EXPECT_EQ(shownHere, found) << page.program << ": " << OptionNames(option) << "\n" << optionsSection;
        }
    }
}

}  // namespace
