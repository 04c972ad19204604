/*
 * Turns one line of text into bytes, word by word between blanks, and stops at the first malformed
 * word with an error that quotes it.
 */
#include "HexLine.h"

#include "platform/text/PrintableText.h"

namespace FrameTool {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

CHexLine ParseHexLine(std::string_view line)
{
    CHexLine result;
    // Without a '#', find returns npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    size_t pos = 0;
    while (pos < line.size()) {
        if (IsBlank(line[pos])) {
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
        const std::string_view word = line.substr(pos, end - pos);
        // An even length guarantees that word[i + 1] exists below; "abc" is refused here.
        if (word.size() % 2 != 0) {
            result.error = "odd number of hex digits in \"" + Platform::PrintableText(word) + "\"";
            return result;
        }
        for (size_t i = 0; i < word.size(); i += 2) {
            const int high = HexDigit(word[i]);
            const int low = HexDigit(word[i + 1]);
            if (high < 0 || low < 0) {
                result.error = "not hex: \"" + Platform::PrintableText(word) + "\"";
                return result;
            }
            // For "a5" the digits are 10 and 5, so the byte is 10 * 16 + 5 = 165.
            result.bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        }
        pos = end;
    }
    return result;
}

}  // namespace FrameTool
