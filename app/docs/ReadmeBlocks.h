#pragma once

#include <string>

// The README's parts that are made from the option table: the usage lines
// ("usage") and the table of options ("options"), each between a line
// "<!-- generated NAME ... -->" and a line "<!-- end generated NAME -->".

std::string ReadmeUsage();
std::string ReadmeOptions();

// The README with every such part as the table makes it now. Returns false,
// with *error saying why, for a part of unknown name or without its end.
bool FillReadme(const std::string& readme, std::string* filled, std::string* error);
