#pragma once

#include "Transport.h"

#include <filesystem>
#include <string>

// What the command line asks the program to do.
struct ProgramOptions {
    enum class Action { RunWindow, RunTerminal, ListInstruments, ShowHelp, ShowVersion, UsageError };

    static constexpr int kDefaultWaitSeconds = 30;
    static constexpr int kMaxWaitSeconds = 24 * 60 * 60;

    Action action = Action::RunWindow;
    TransportOptions transport;
    // How long the terminal front end waits for an instrument.
    int waitSeconds = kDefaultWaitSeconds;
    // --root DIR (not shown in --help): the driver store, the devices and
    // the installed driver installer are looked for below DIR, and the
    // driver installer is told so. For tests; empty: the system itself.
    std::filesystem::path systemRoot;
    // ShowHelp: the usage text. UsageError: what was wrong, naming the
    // option or fault.
    std::string text;
};

// Reads the options (--help, --version, --simulate[=FAULTS], --cli,
// --wait SECONDS, --list, --root DIR). Needs no running toolkit and prints nothing.
ProgramOptions ParseProgramOptions(int argc, const char* const* argv);
