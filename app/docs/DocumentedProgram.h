#pragma once

#include "app/ProgramOptions.h"

#include <string>
#include <vector>

// A command whose options the man pages, the README and the shell
// completions describe: tessaly-os-update, which takes every option, or
// tessaly-os-update-cli, the terminal front end alone, with --cli implied.
struct DocumentedProgram {
    std::string name;
    bool cliImplied = false;
};

// False for a name that is neither command.
bool FindDocumentedProgram(const std::string& name, DocumentedProgram* program);

// The options the program's texts show, in the table's order: every one
// but the hidden ones, and --cli where it is implied.
std::vector<const CommandLineOption*> DocumentedOptions(const DocumentedProgram& program);

// The program's usage forms: what follows its name (" --cli --all", or
// " --all" where --cli is implied) and the options of each.
struct DocumentedForm {
    std::string action;
    std::vector<std::string> items;
};
std::vector<DocumentedForm> DocumentedForms(const DocumentedProgram& program);
