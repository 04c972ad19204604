/*
 * Stores a status text as a zero-terminated array and hands it back as a view into the message
 * itself.
 */
#include "UIMessages.h"

#include <cstring>

namespace Kappel::Protocol::UI {

void CReqText::SetText(std::string_view value)
{
    const size_t length = std::min<size_t>(value.size(), kMaxSent);
    std::copy_n(value.begin(), length, text.begin());
    // The length is at most 33 and the array has 34 elements, so the terminator fits.
    text[length] = '\0';
}

std::string_view CReqText::GetText() const
{
    return std::string_view(text.data(), strnlen(text.data(), text.size()));
}

}  // namespace Kappel::Protocol::UI
