#pragma once

#include "ProgramOptions.h"

#include <optional>

// What both programs do with a command line before any front end starts,
// and for every action that needs no window, so that tessaly-os-update and
// tessaly-os-update-cli answer alike.

// Started with a standard descriptor closed, the first file the program
// opens (its session log) would take its number, and the terminal's output
// would land in it: each closed one is opened on /dev/null.
void OpenMissingStandardDescriptors();

// Reads the command line (ParseProgramOptions) and keeps it as given for
// the session log. As root on someone else's behalf, a root of the caller's
// would name the installer that runs as root: such a --root makes it a
// usage error.
ProgramOptions ReadCommandLine(int argc, char** argv);

// Runs a usage error, --help, --version, --list or the terminal front end,
// program being the name the usage error tells to ask for --help; nothing
// for the window, which the caller starts.
std::optional<int> RunWithoutWindow(const ProgramOptions& options, const char* program, char** argv);
