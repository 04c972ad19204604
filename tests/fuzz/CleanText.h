/*
 * Checks text by decoding it strictly, one UTF-8 character at a time, and stops at the first that
 * is malformed or forbidden, line breaks and tabs included.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace FuzzTest {

// Whole UTF-8, no control characters (C0, DEL, C1), no surrogates.
inline bool IsCleanText(std::string_view text)
{
    static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t extra = lead < 0x80             ? 0
                             : (lead & 0xE0) == 0xC0 ? 1
                             : (lead & 0xF0) == 0xE0 ? 2
                             : (lead & 0xF8) == 0xF0 ? 3
                                                     : 4;
        if (extra == 4 || i + extra >= text.size())
            return false;
        // The mask keeps the lead byte's payload bits: 0xC3 0xA9 gives 0x03, then 0x03 << 6 | 0x29
        // = 0xE9.
        uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = c << 6 | (next & 0x3F);
        }
        // The first test refuses overlong forms: 0xC0 0xAF decodes to 0x2F, below the 0x80 that
        // two bytes must reach.
        if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) || c < 0x20 || (c >= 0x7F && c < 0xA0))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace FuzzTest
