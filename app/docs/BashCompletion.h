#pragma once

#include "DocumentedProgram.h"

#include <string>

// A bash completion script for the program: its options, the file names
// after --log, the simulator's fault items after --simulate=. Installed as
// /usr/share/bash-completion/completions/NAME, where bash-completion loads
// it when the command is first completed; sourced, it works on its own.
std::string BashCompletion(const DocumentedProgram& program);
