// Arbitrary bytes as one line of the frame tool's input (up to its first
// line break, as the tool reads lines). What it promises, besides not
// crashing:
// - a line is a frame, blank, or malformed with an error, and an error is
//   one line of clean text that the tool can put on the terminal;
// - a frame's bytes written back as hex are the same frame;
// - the case of the hex digits and a comment after the bytes change nothing;
// - a frame holds one byte for each two hex digits before the comment.
#include "CleanText.h"
#include "FuzzInput.h"

#include "tools/frames/HexLine.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using FrameTool::CHexLine;
using FrameTool::ParseHexLine;
using FuzzTest::IsCleanText;
using FuzzTest::Require;

std::string Hex(const CHexLine& line)
{
    std::string text;
    for (const uint8_t byte : line.bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        text += digits;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\n'));
    const CHexLine line = ParseHexLine(text);
    if (!line.error.empty()) {
        Require(!line.IsFrame(), "a malformed line is no frame");
        Require(IsCleanText(line.error), "an error is one line of clean text");
    }
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const CHexLine lowered = ParseHexLine(lower);
    Require(lowered.error.empty() == line.error.empty() && lowered.bytes == line.bytes,
            "the case of the digits changes nothing");
    const CHexLine commented = ParseHexLine(text + " # a comment");
    Require(commented.error.empty() == line.error.empty() && commented.bytes == line.bytes,
            "a comment changes nothing");
    if (!line.error.empty())
        return 0;
    const std::string code = text.substr(0, text.find('#'));
    const auto digits = static_cast<size_t>(
        std::count_if(code.begin(), code.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }));
    Require(line.bytes.size() * 2 == digits, "one byte for each two hex digits");
    const CHexLine again = ParseHexLine(Hex(line));
    Require(again.error.empty() && again.bytes == line.bytes, "a frame written back as hex is the same frame");
    return 0;
}
