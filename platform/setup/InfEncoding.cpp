/*
 * Turns the raw bytes of an INF file into wide text, picking the decoder by the leading mark,
 * which is dropped. Text marked as UTF-16LE goes through DecodeUtf16Le, anything else through
 * ToWide.
 */
#include "InfEncoding.h"

#include "WideText.h"

#include <cstdint>

namespace Platform::Setup {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

// Needs an even byte count, which DecodeInfText checks first, because unit reads two bytes at a
// time.
std::wstring DecodeUtf16Le(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size() / 2);
    auto unit = [&](size_t i) {
        return static_cast<char32_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    };
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char32_t high = unit(i);
        if (high >= 0xD800 && high <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Needs a wchar_t of 32 bits. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                text += static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner becomes the replacement character, and decoding goes on
        // with the next unit.
        const bool loneSurrogate = high >= 0xD800 && high <= 0xDFFF;
        text += static_cast<wchar_t>(loneSurrogate ? 0xFFFD : high);
    }
    return text;
}

}  // namespace

bool DecodeInfText(std::string_view bytes, std::wstring* text, std::string* error)
{
    if (bytes.substr(0, kUtf16LeMark.size()) == kUtf16LeMark) {
        bytes.remove_prefix(kUtf16LeMark.size());
        if (bytes.size() % 2 != 0) {
            *error = "UTF-16 text with an odd number of bytes";
            return false;
        }
        *text = DecodeUtf16Le(bytes);
        return true;
    }
    if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark)
        bytes.remove_prefix(kUtf8Mark.size());
    *text = ToWide(bytes);
    return true;
}

}  // namespace Platform::Setup
