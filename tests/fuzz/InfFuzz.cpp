// Arbitrary bytes as an INF file: decoded, parsed, and every line's text and
// DriverVer looked at, as the driver tools would. A parsed file must hold up
// its own promises: each section is found by its name, each line has a line
// number.
#include "platform/setup/InfFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Platform::Setup::CInfFile;
    CInfFile file;
    std::string error;
    if (!CInfFile::Load(std::string_view(reinterpret_cast<const char*>(data), size), &file, &error))
        return 0;
    for (size_t i = 0; i < file.SectionCount(); ++i) {
        const Platform::Setup::CInfSection& section = file.Section(i);
        if (file.FindSection(section.name) != &section)
            __builtin_trap();
        for (const Platform::Setup::CInfLine& line : section.lines) {
            if (line.lineNumber < 1)
                __builtin_trap();
        }
    }
    std::wstring driverVer;
    file.FindValue(L"Version", L"DriverVer", &driverVer);
    return 0;
}
