/*
 * Converts between UTF-8 and wide strings one code point at a time and compares identifiers with
 * an ASCII-only case fold. ToWide calls DecodeOne with a moving position until the text is used
 * up; ToUtf8 hands each wchar_t to AppendUtf8. Both put U+FFFD in place of invalid input, so
 * neither has an error to report.
 */
#include "WideText.h"

#include <cstdint>

namespace Platform::Setup {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Decodes one sequence at `pos` and advances past it; overlong forms,
// surrogates and values above U+10FFFF count as invalid.
char32_t DecodeOne(std::string_view text, size_t& pos)
{
    // Needs pos below text.size(). At least this byte is consumed even when it is invalid, which
    // is what lets the loop in ToWide end.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t value = 0;
    // The smallest value that needs this many bytes; a smaller result is an overlong form. C0 80
    // decodes to 0, below 0x80, and is refused.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < length; ++i) {
        // The byte that breaks the sequence is not consumed, so it is decoded afresh: C3 41 gives
        // U+FFFD and then the letter A.
        if (pos >= text.size() || !IsContinuation(static_cast<unsigned char>(text[pos])))
            return kReplacement;
        // Each continuation byte adds six bits: E2 82 AC goes through 0x2 and 0x82 to 0x20AC.
        value = (value << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacement;
    return value;
}

void AppendUtf8(std::string& out, char32_t value)
{
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        value = kReplacement;
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

}  // namespace

std::wstring ToWide(std::string_view utf8)
{
    std::wstring wide;
    wide.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size())
        wide += static_cast<wchar_t>(DecodeOne(utf8, pos));
    return wide;
}

std::string ToUtf8(std::wstring_view wide)
{
    std::string utf8;
    utf8.reserve(wide.size());
    // Where wchar_t is signed, a negative one becomes a value above U+10FFFF here and comes out as
    // U+FFFD.
    for (wchar_t c : wide)
        AppendUtf8(utf8, static_cast<char32_t>(static_cast<uint32_t>(c)));
    return utf8;
}

wchar_t FoldCase(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

}  // namespace Platform::Setup
