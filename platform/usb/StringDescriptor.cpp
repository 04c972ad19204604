/*
 * Translates between UTF-8 text and the strings USB devices hold. EncodeStringDescriptor reads
 * characters with NextUtf8 and writes them as UTF-16LE behind a two-byte header whose length is
 * filled in last. DecodeUtf16Le and DecodeLatin1 go the other way, stop at the first NUL and mask
 * control characters through AppendText. A cut-off UTF-8 sequence or an unpaired surrogate from a
 * device becomes U+FFFD rather than failing the call.
 */
#include "StringDescriptor.h"

namespace Platform::USB {

namespace {

constexpr uint8_t kStringDescriptorType = 3;
constexpr size_t kMaximumDescriptorLength = 254;  // even, fits its length byte
constexpr char32_t kReplacement = 0xFFFD;

bool IsControl(char32_t c)
{
    // The second range is DEL and 0x80 to 0x9F, which Latin-1 text can carry as single bytes.
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A device's text is shown to the user and printed on terminals: control
// characters (an escape sequence, a line break) become U+FFFD.
void AppendText(std::string& out, char32_t c)
{
    AppendUtf8(out, IsControl(c) ? kReplacement : c);
}

// Decodes one character at `i` and moves past it; malformed input gives
// U+FFFD and skips one byte.
char32_t NextUtf8(const std::string& text, size_t& i)
{
    auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(i);
    size_t extra = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0)
        extra = 1;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3;
    // The whole sequence must lie inside the text before its bytes are read. extra is still 0 for
    // a stray continuation byte or a lead of F8 and above.
    if (extra == 0 || i + extra >= text.size()) {
        ++i;
        return kReplacement;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes.
    char32_t c = lead & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Only the lead is skipped, so the bytes after it are looked at again: E2 41 42 gives
            // U+FFFD, A, B.
            ++i;
            return kReplacement;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return c;
}

void AppendUtf16Le(std::vector<uint8_t>& out, char16_t unit)
{
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
}

}  // namespace

std::vector<uint8_t> EncodeStringDescriptor(const std::string& text)
{
    std::vector<uint8_t> descriptor{0, kStringDescriptorType};
    for (size_t i = 0; i < text.size();) {
        char32_t c = NextUtf8(text, i);
        size_t units = c >= 0x10000 ? 2 : 1;
        // Tested for the whole character, so the cut cannot split a surrogate pair. The header
        // leaves 252 bytes, or 126 code units.
        if (descriptor.size() + 2 * units > kMaximumDescriptorLength)
            break;
        if (units == 2) {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits give D83D and its lower ten DE00.
            AppendUtf16Le(descriptor, static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            AppendUtf16Le(descriptor, static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            AppendUtf16Le(descriptor, static_cast<char16_t>(c));
        }
    }
    // At most 254, so the cast loses nothing; an empty text gives 2, the bare header.
    descriptor[0] = static_cast<uint8_t>(descriptor.size());
    return descriptor;
}

std::string DecodeUtf16Le(const uint8_t* bytes, size_t length)
{
    std::string text;
    size_t units = length / 2;
    auto unitAt = [&](size_t k) { return static_cast<char16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8); };
    for (size_t k = 0; k < units && unitAt(k) != 0; ++k) {
        char16_t unit = unitAt(k);
        if (unit >= 0xD800 && unit < 0xDC00 && k + 1 < units && unitAt(k + 1) >= 0xDC00 && unitAt(k + 1) < 0xE000) {
            // A pair yields U+10000 or above, which is no control character, so it needs no
            // masking.
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(k + 1) - 0xDC00));
            ++k;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            // Only this unit is replaced; the one after it is judged on its own.
            AppendUtf8(text, kReplacement);
        } else {
            AppendText(text, unit);
        }
    }
    return text;
}

std::string DecodeLatin1(const uint8_t* bytes, size_t length)
{
    std::string text;
    // A Latin-1 byte is its own code point: E9 is U+00E9 and comes out as C3 A9.
    for (size_t i = 0; i < length && bytes[i] != 0; ++i)
        AppendText(text, bytes[i]);
    return text;
}

}  // namespace Platform::USB
