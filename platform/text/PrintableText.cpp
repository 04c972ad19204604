#include "PrintableText.h"

#include <cstdint>
#include <cstdio>

namespace Platform {

namespace {

// The length of the whole UTF-8 character at text[at] and the character, or
// 0 when none starts there (a stray or missing continuation byte, an
// overlong form, a surrogate, a code point past U+10FFFF).
size_t CharacterAt(std::string_view text, size_t at, uint32_t* character)
{
    static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t extra = lead < 0x80             ? 0
                         : (lead & 0xE0) == 0xC0 ? 1
                         : (lead & 0xF0) == 0xE0 ? 2
                         : (lead & 0xF8) == 0xF0 ? 3
                                                 : 4;
    if (extra == 4 || at + extra >= text.size())
        return 0;
    uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (next & 0x3F);
    }
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return 0;
    *character = c;
    return extra + 1;
}

// A control character counts as none.
size_t PrintableCharacterAt(std::string_view text, size_t at)
{
    uint32_t c = 0;
    const size_t length = CharacterAt(text, at, &c);
    return c < 0x20 || (c >= 0x7F && c < 0xA0) ? 0 : length;
}

}  // namespace

std::string PrintableText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        if (const size_t length = PrintableCharacterAt(bytes, at)) {
            text.append(bytes, at, length);
            at += length;
            continue;
        }
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(bytes[at++]));
        text += escape;
    }
    return text;
}

bool IsUtf8(std::string_view bytes)
{
    uint32_t c = 0;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = CharacterAt(bytes, at, &c);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

}  // namespace Platform
