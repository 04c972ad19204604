// Arbitrary bytes as the text of an interface path ("usb:1-2.4:7:0"), as a
// caller hands one to the host to open. An accepted path is inside the
// bounds USB sets (one to seven ports, an address up to 127), and its own
// text is the canonical one: taken again, it gives the same path and the
// same text; the text taken differs from it only by leading zeros.
#include "FuzzInput.h"

#include "platform/usb/libusb/InterfacePath.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using FuzzTest::Require;
using Platform::USB::InterfacePath;

bool Same(const InterfacePath& a, const InterfacePath& b)
{
    return a.SameDevice(b) && a.interfaceNumber == b.interfaceNumber;
}

// The text with each run of digits written without its leading zeros.
std::string WithoutLeadingZeros(const std::string& text)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::string stripped;
    for (size_t i = 0; i < text.size();) {
        if (!isDigit(text[i])) {
            stripped += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        while (i + 1 < end && text[i] == '0')
            ++i;
        stripped += text.substr(i, end - i);
        i = end;
    }
    return stripped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    InterfacePath path;
    path.bus = 9;
    const InterfacePath untouched = path;
    if (!InterfacePath::Parse(text, &path)) {
        Require(Same(path, untouched), "a refused text leaves the path as it was");
        return 0;
    }
    Require(!path.ports.empty() && path.ports.size() <= 7, "one to seven ports");
    Require(path.address <= 127, "an address up to 127");
    const std::string canonical = path.ToString();
    InterfacePath again;
    Require(InterfacePath::Parse(canonical, &again), "a path's own text is taken");
    Require(Same(again, path) && again.ToString() == canonical, "a path's own text gives the same path");
    Require(WithoutLeadingZeros(text) == canonical, "the text taken is the path's own, but for leading zeros");
    return 0;
}
