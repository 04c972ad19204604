#pragma once

#include "session/USBBackend.h"

#include <filesystem>
#include <string>

// What the command line asks the program to do.
struct ProgramOptions {
    enum class Action { RunWindow, RunTerminal, ListInstruments, ShowHelp, ShowVersion, UsageError };
    // How much the terminal front end says: errors and the result line only,
    // every text, or also each state change, request and reply.
    enum class Verbosity { Quiet, Normal, Verbose };

    static constexpr int kDefaultWaitSeconds = 30;
    static constexpr int kMaxWaitSeconds = 24 * 60 * 60;

    Action action = Action::RunWindow;
    TransportOptions transport;
    // How long the terminal front end waits for an instrument.
    int waitSeconds = kDefaultWaitSeconds;
    Verbosity verbosity = Verbosity::Normal;
    // Terminal: install even when the instrument runs the same OS already.
    bool reinstall = false;
    // Terminal: install even when the instrument runs a newer OS.
    bool allowOlder = false;
    // Terminal and --list: JSON instead of text.
    bool json = false;
    // The session log's file; empty: a new file in the state directory.
    std::string logFile;
    // --root DIR (not shown in --help): the driver store, the devices and
    // the installed driver installer are looked for below DIR, and the
    // driver installer is told so. For tests; empty: the system itself.
    std::filesystem::path systemRoot;
    // ShowHelp: the usage text. UsageError: what was wrong, naming the
    // option or fault.
    std::string text;
};

// Reads the options (-h/--help, -V/--version, --simulate[=FAULTS], --cli,
// --wait SECONDS, --quiet, --verbose, --reinstall, --allow-older,
// --serial SERIAL, --json, --log FILE, --list, --root DIR). Needs no running
// toolkit and prints nothing.
ProgramOptions ParseProgramOptions(int argc, const char* const* argv);
