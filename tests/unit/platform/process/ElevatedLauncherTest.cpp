#include "platform/process/ElevatedLauncher.h"

#include <gtest/gtest.h>

namespace {

using Command = std::vector<std::string>;

TEST(ElevatedCommandLine, RootRunsTheProgramItselfOthersGoThroughPkexec)
{
    const std::filesystem::path installer = "/tmp/korvel-usb-driver-Ab12Cd/Korvel USB Driver v4.04 Setup.exe";
    struct Case {
        const char* name;
        std::filesystem::path program;
        bool root;
        std::filesystem::path pkexec;
        Command expected;
    };
    const Case cases[] = {
        {"root", installer, true, "", {installer.string()}},
        {"root ignores pkexec", installer, true, "/usr/bin/pkexec", {installer.string()}},
        {"user", installer, false, "/usr/bin/pkexec", {"/usr/bin/pkexec", installer.string()}},
        {"user without pkexec", installer, false, "", {}},
        {"relative program", "Setup.exe", false, "/usr/bin/pkexec", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Platform::ElevatedCommandLine(c.program, c.root, c.pkexec));
    }
}

}  // namespace
