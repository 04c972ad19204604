// tessaly-driver-template TEMPLATE OUTPUT [NAME=VALUE...]: writes TEMPLATE
// with its @NAME@ placeholders filled in from the supported-driver table, so
// the driver package and the program's package name the vendor, product and
// interface class the program itself looks for; NAME=VALUE adds a
// placeholder of the build's own (the version). An unknown placeholder is an
// error: a typo must not ship.
#include "usb/identification/SupportedDrivers.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

using namespace Dromund::USB;

std::string Hex4(unsigned value, bool upper)
{
    char text[8];
    std::snprintf(text, sizeof text, upper ? "%04X" : "%04x", value);
    return text;
}

std::map<std::string, std::string>& Placeholders()
{
    static std::map<std::string, std::string> values = {
        {"KORVEL_VENDOR_ID", Hex4(kKorvelVendorId, true)},
        {"KORVEL_VENDOR_ID_LOWER", Hex4(kKorvelVendorId, false)},
        {"TESSALY_PRODUCT_ID", Hex4(kTessalyProductId, true)},
        {"TESSALY_PRODUCT_ID_LOWER", Hex4(kTessalyProductId, false)},
        {"WINUSB_INTERFACE_GUID", WinUSBInterfaceClass().ToString()},
        {"KORVEL_COMPANY_NAME", kKorvelCompanyName},
    };
    return values;
}

// False, naming the placeholder, when the template uses one we do not know.
bool Fill(const std::string& text, std::string* filled, std::string* unknown)
{
    size_t position = 0;
    for (;;) {
        const size_t open = text.find('@', position);
        if (open == std::string::npos)
            break;
        const size_t close = text.find('@', open + 1);
        if (close == std::string::npos)
            break;
        const std::string name = text.substr(open + 1, close - open - 1);
        const auto value = Placeholders().find(name);
        if (value == Placeholders().end()) {
            *unknown = name;
            return false;
        }
        *filled += text.substr(position, open - position) + value->second;
        position = close + 1;
    }
    *filled += text.substr(position);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT [NAME=VALUE...]\n", argv[0]);
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string assignment = argv[i];
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "%s: not NAME=VALUE: %s\n", argv[0], argv[i]);
            return 2;
        }
        Placeholders()[assignment.substr(0, equals)] = assignment.substr(equals + 1);
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    std::string filled;
    std::string unknown;
    if (!Fill(text, &filled, &unknown)) {
        std::fprintf(stderr, "%s: %s: unknown placeholder @%s@\n", argv[0], argv[1], unknown.c_str());
        return 1;
    }
    std::ofstream output(argv[2], std::ios::binary);
    output << filled;
    output.close();
    if (!output) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
