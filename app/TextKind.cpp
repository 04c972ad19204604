/*
 * Sorts a text into error, warning or info by its wording alone, so rewording a message can change
 * its kind.
 */
#include "TextKind.h"

#include <strings.h>

namespace {

bool StartsWith(const std::string& text, const char* start)
{
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is not scanned.
    return text.rfind(start, 0) == 0;
}

bool StartsWithAnyCase(const std::string& text, const std::string& start)
{
    return strncasecmp(text.c_str(), start.c_str(), start.size()) == 0;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TextKind ClassifyText(const std::string& text)
{
    // Errors are tested first: "Warning: erase failed" is an error because of its ending.
    if (StartsWithAnyCase(text, "error") || StartsWithAnyCase(text, "unable to") || EndsWith(text, " failed") ||
        Contains(text, "State seems broken") || Contains(text, "::OnError ") ||
        StartsWith(text, "Cannot process files"))
        return TextKind::Error;
    if (StartsWithAnyCase(text, "warning") || StartsWith(text, "Connected, but unable to get") ||
        StartsWith(text, "It is recommended"))
        return TextKind::Warning;
    return TextKind::Info;
}
