#pragma once

#include <string>
#include <string_view>

namespace Platform {

// A text from outside (an instrument's name, a file's line, an argument) as
// it can stand on one line of a terminal or a log: its whole UTF-8
// characters stay as they are, except control characters (C0 with the line
// break, DEL, C1), which could move the cursor, start an escape sequence or
// end the line. Those, and every byte that is no UTF-8, are written as
// \xNN, one for each byte, so that whoever reads it still sees what came.
std::string PrintableText(std::string_view bytes);

// Whether every byte belongs to a whole UTF-8 character: no stray or missing
// continuation byte, no overlong form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view bytes);

}  // namespace Platform
