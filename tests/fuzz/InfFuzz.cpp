// Arbitrary bytes as an INF file: decoded, parsed, and every line's text and
// DriverVer looked at, as the driver tools would.
#include "platform/setup/InfFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Dromund::Setup::CInfFile file;
    std::string error;
    if (!Dromund::Setup::CInfFile::Load(std::string_view(reinterpret_cast<const char*>(data), size), file, error))
        return 0;
    // The texts are built as the line search builds them; the sink keeps the
    // work from being optimised away.
    static volatile size_t sink = 0;
    size_t total = 0;
    for (size_t i = 0; i < file.SectionCount(); ++i) {
        for (const Dromund::Setup::CInfLine& line : file.Section(i).lines)
            total += line.Text().size();
    }
    std::wstring driverVer;
    file.FindValue(L"Version", L"DriverVer", driverVer);
    sink = total + driverVer.size();
    return 0;
}
