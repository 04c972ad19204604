#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace FrameTool {

// One input line: hex bytes, blanks allowed between bytes, '#' starts a
// comment. A line with no bytes is no frame; a malformed one has an error.
struct CHexLine {
    std::vector<uint8_t> bytes;
    std::string error;

    bool IsFrame() const { return error.empty() && !bytes.empty(); }
};

CHexLine ParseHexLine(std::string_view line);

}  // namespace FrameTool
