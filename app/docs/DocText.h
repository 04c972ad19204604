#pragma once

#include <string>

// The option table's descriptions (`code` as in Markdown, {Name} for a
// section that the README and the man pages both have) for each place they
// are shown.

// Roff for a man page: `code` in bold, {Name} as the man page's section
// NAME in bold, every minus sign a minus and not a hyphen where it belongs
// to a command or an option.
std::string RoffText(const std::string& text);

// Text as roff shows it as it stands: backslashes and minus signs escaped,
// and never a request where a line starts.
std::string RoffLiteral(const std::string& text);

// One form of the usage lines in roff: option names in bold, placeholders
// (the words in capitals) in italic, brackets and bars as they are, the
// blanks within it never broken.
std::string RoffUsage(const std::string& text);

// Markdown for the README: {Name} as a link to the section of that name,
// the rest as it stands, a bar escaped so that it stays in its table cell.
std::string MarkdownText(const std::string& text);
