/*
 * Compares interface-class GUIDs and formats them as text.
 */
#include "usb/identification/Guid.h"

#include <cstdio>

namespace Dromund::USB {

bool CGuid::operator==(const CGuid& other) const
{
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 && data4 == other.data4;
}

std::string CGuid::ToString() const
{
    // The text is 38 characters, 32 digits, 4 hyphens and 2 braces, and needs 39 bytes with the
    // terminator.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(data1),
                  data2, data3, data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return text;
}

}  // namespace Dromund::USB
