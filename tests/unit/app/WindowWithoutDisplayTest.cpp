/*
 * Starts the program twice on a machine with no display, first with no arguments and then with
 * --simulate, and expects the same two-line message and exit status 2 both times, so simulation
 * does not get round the display check.
 */
#include "tests/support/RunningProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// RunningProgram starts the program without DISPLAY and WAYLAND_DISPLAY.
TEST(WindowWithoutDisplay, SaysSoPointsToTheTerminalAndExitsWith2)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--simulate"}}) {
        SCOPED_TRACE(arguments.empty() ? "no arguments" : arguments.front());
        RunningProgram program(arguments);
        EXPECT_EQ(2, program.WaitForExit(30000)) << program.Output();
        EXPECT_EQ(
            "tessaly-os-update: no display found; the window cannot open.\n"
            "Run 'tessaly-os-update --cli' to update in the terminal.\n",
            program.Output());
    }
}

}  // namespace
