#include "app/ProgramOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = ProgramOptions::Action;

ProgramOptions Parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "tessaly-os-update");
    return ParseProgramOptions(static_cast<int>(arguments.size()), arguments.data());
}

TEST(ProgramOptions, ActionsAndValues)
{
    struct Case {
        std::vector<const char*> arguments;
        Action action;
        bool simulated;
        int waitSeconds;
    };
    const Case cases[] = {
        {{}, Action::RunWindow, false, 30},
        {{"--cli"}, Action::RunTerminal, false, 30},
        {{"--cli", "--wait", "2"}, Action::RunTerminal, false, 2},
        {{"--wait=45", "--cli", "--simulate"}, Action::RunTerminal, true, 45},
        {{"--simulate=erase-nak=3"}, Action::RunWindow, true, 30},
        {{"--simulate="}, Action::RunWindow, true, 30},
        {{"--help"}, Action::ShowHelp, false, 30},
        {{"--version", "--cli"}, Action::ShowVersion, false, 30},
        {{"--list"}, Action::ListInstruments, false, 30},
        {{"--cli", "--list", "--simulate"}, Action::ListInstruments, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.arguments.begin(), c.arguments.end())));
        const ProgramOptions options = Parse(c.arguments);
        EXPECT_EQ(c.action, options.action) << options.text;
        EXPECT_EQ(c.simulated, options.transport.simulation.has_value());
        EXPECT_EQ(c.waitSeconds, options.waitSeconds);
    }
}

TEST(ProgramOptions, SimulationStartsRealisticAndTakesTheFaults)
{
    const ProgramOptions plain = Parse({"--simulate"});
    ASSERT_TRUE(plain.transport.simulation);
    EXPECT_EQ(Sim::SimSettings::Realistic().rebootMs, plain.transport.simulation->rebootMs);
    EXPECT_FALSE(plain.transport.simulation->eraseNakSector);

    const ProgramOptions faulty = Parse({"--simulate=erase-nak=3,reboot-ms=0,busy"});
    ASSERT_TRUE(faulty.transport.simulation) << faulty.text;
    EXPECT_EQ(3u, faulty.transport.simulation->eraseNakSector.value());
    EXPECT_EQ(0u, faulty.transport.simulation->rebootMs);
    EXPECT_TRUE(faulty.transport.simulation->busy);
    EXPECT_EQ(Sim::SimSettings::Realistic().eraseMs, faulty.transport.simulation->eraseMs);
}

TEST(ProgramOptions, HelpListsEveryOption)
{
    const std::string usage = Parse({"--help"}).text;
    for (const char* option : {"--help", "--version", "--simulate", "--cli", "--wait", "--list"})
        EXPECT_NE(std::string::npos, usage.find(option)) << option;
}

TEST(ProgramOptions, UsageErrorsNameWhatWasWrong)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* named;
    };
    const Case cases[] = {
        {{"--bogus"}, "bogus"},
        {{"--simulate=foo"}, "foo"},
        {{"--simulate=erase-nak=x"}, "erase-nak"},
        {{"--wait", "soon"}, "wait"},
        {{"--wait", "0"}, "--wait"},
        {{"--wait", "-5"}, "--wait"},
        {{"--wait", "100000"}, "--wait"},
        {{"--wait"}, "wait"},
        {{"--simulate", "erase-nak=3"}, "erase-nak=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const ProgramOptions options = Parse(c.arguments);
        EXPECT_EQ(Action::UsageError, options.action);
        EXPECT_NE(std::string::npos, options.text.find(c.named)) << options.text;
    }
}

}  // namespace
