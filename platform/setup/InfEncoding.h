#pragma once

#include <string>
#include <string_view>

namespace Platform::Setup {

// INF files come as UTF-16LE with a byte-order mark or as UTF-8 (with or
// without one). False with `error` set when UTF-16 text has an odd length.
bool DecodeInfText(std::string_view bytes, std::wstring* text, std::string* error);

}  // namespace Platform::Setup
