/*
 * Checks the two decisions around running a program as root, without starting anything: which
 * command line to use, and what the exit status says afterwards. Both depend on whether pkexec
 * stands between caller and program, so each is tried with and without it.
 */
#include "platform/process/ElevatedLauncher.h"

#include <gtest/gtest.h>

namespace {

using Command = std::vector<std::string>;
using Outcome = Platform::ElevatedRun::Outcome;

TEST(ElevatedCommandLine, RootRunsTheProgramItselfOthersGoThroughPkexec)
{
    const std::filesystem::path installer = "/usr/sbin/korvel-driver-installer";
    struct Case {
        const char* name;
        std::filesystem::path program;
        Command arguments;
        bool root;
        std::filesystem::path pkexec;
        Command expected;
    };
    // An empty pkexec path stands for a system without it, and an empty expected command means
    // there is no way to run the program. A relative program is refused this way even though
    // pkexec is there.
    const Case cases[] = {
        {"root", installer, {}, true, "", {installer.string()}},
        {"root ignores pkexec", installer, {}, true, "/usr/bin/pkexec", {installer.string()}},
        {"user", installer, {}, false, "/usr/bin/pkexec", {"/usr/bin/pkexec", installer.string()}},
        {"arguments follow the program",
         installer,
         {"--root", "/tmp/t"},
         false,
         "/usr/bin/pkexec",
         {"/usr/bin/pkexec", installer.string(), "--root", "/tmp/t"}},
        {"user without pkexec", installer, {}, false, "", {}},
        {"relative program", "Setup.exe", {}, false, "/usr/bin/pkexec", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Platform::ElevatedCommandLine(c.program, c.arguments, c.root, c.pkexec));
    }
}

TEST(OutcomeOfExitStatus, OnlyPkexecsOwnStatusesMeanNoRights)
{
    EXPECT_EQ(Outcome::Dismissed, Platform::OutcomeOfExitStatus(126, true));
    EXPECT_EQ(Outcome::NotAuthorized, Platform::OutcomeOfExitStatus(127, true));
    EXPECT_EQ(Outcome::Ended, Platform::OutcomeOfExitStatus(1, true));
    EXPECT_EQ(Outcome::Ended, Platform::OutcomeOfExitStatus(0, true));
    // Without pkexec in between, 127 is the program's own status and counts as an ordinary end.
    EXPECT_EQ(Outcome::Ended, Platform::OutcomeOfExitStatus(127, false)) << "no pkexec between";
}

}  // namespace
