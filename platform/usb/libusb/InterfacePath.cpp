/*
 * Converts interface paths between their text form and their fields. Parse walks the text once
 * with a shared position that ReadNumber and Expect move forward, and gives up at the first
 * mismatch.
 */
#include "InterfacePath.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace Platform::USB {

namespace {

constexpr const char* kPrefix = "usb:";
constexpr size_t kMaxPortDepth = 7;  // the USB limit on chained hubs

// A decimal number up to `limit` starting at `text[*at]`; moves `*at` past it.
bool ReadNumber(const std::string& text, size_t* at, unsigned limit, uint8_t* value)
{
    size_t start = *at;
    unsigned number = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
        number = number * 10 + static_cast<unsigned>(text[*at] - '0');
        // Checked after each digit, so the number cannot overflow: with a limit of 255 it never
        // exceeds 2559.
        if (number > limit)
            return false;
        ++*at;
    }
    // No digits, or more than three, is an error: "007" is read as 7, but "0007" is refused.
    if (*at == start || *at - start > 3)
        return false;
    *value = static_cast<uint8_t>(number);
    return true;
}

bool Expect(const std::string& text, size_t* at, char separator)
{
    if (*at >= text.size() || text[*at] != separator)
        return false;
    ++*at;
    return true;
}

}  // namespace

std::string InterfacePath::ToString() const
{
    std::string text = kPrefix + std::to_string(bus) + "-";
    for (size_t i = 0; i < ports.size(); ++i)
        text += (i == 0 ? "" : ".") + std::to_string(ports[i]);
    return text + ":" + std::to_string(address) + ":" + std::to_string(interfaceNumber);
}

bool InterfacePath::Parse(const std::string& text, InterfacePath* path)
{
    const std::string prefix = kPrefix;
    if (text.compare(0, prefix.size(), prefix) != 0)
        return false;
    // Filled apart from `*path`, which stays untouched when parsing fails.
    InterfacePath parsed;
    size_t at = prefix.size();
    if (!ReadNumber(text, &at, 255, &parsed.bus) || !Expect(text, &at, '-'))
        return false;
    // Reads at least one port; an eighth is refused before it is read. The `++at` steps over the
    // dot.
    do {
        uint8_t port = 0;
        if (parsed.ports.size() == kMaxPortDepth || !ReadNumber(text, &at, 255, &port))
            return false;
        parsed.ports.push_back(port);
    } while (at < text.size() && text[at] == '.' && ++at);
    // USB device addresses end at 127. Text left over after the interface number fails the parse.
    if (!Expect(text, &at, ':') || !ReadNumber(text, &at, 127, &parsed.address) || !Expect(text, &at, ':') ||
        !ReadNumber(text, &at, 255, &parsed.interfaceNumber) || at != text.size())
        return false;
    *path = parsed;
    return true;
}

// Leaves out the interface number, so paths to two interfaces of one device match.
bool InterfacePath::SameDevice(const InterfacePath& other) const
{
    return bus == other.bus && ports == other.ports && address == other.address;
}

}  // namespace Platform::USB
