#include "DecodedFrame.h"

namespace Kappel::Decode {

std::string Hex(const uint8_t* data, uint32_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * static_cast<size_t>(length));
    for (uint32_t i = 0; i < length; ++i) {
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 0x0F]);
    }
    return text;
}

}  // namespace Kappel::Decode
