#pragma once

#include "DocumentedProgram.h"

#include <string>

// The program's SYNOPSIS: each usage form, with a hanging indent.
std::string ManSynopsis(const DocumentedProgram& program);

// The program's OPTIONS: each option with its description.
std::string ManOptions(const DocumentedProgram& program);

// A man page made from a template: each line ".\" @synopsis" or
// ".\" @options" becomes that part for the program; ".\" @include FILE"
// becomes the lines of FILE (beside the template, filled in the same way).
// A line that starts with ".\" @" and names nothing of these is an error.
// Returns false, with *error saying why, when a file cannot be read.
bool FillManPage(const std::string& templatePath, const DocumentedProgram& program, std::string* page,
                 std::string* error);
