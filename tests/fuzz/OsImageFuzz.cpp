// Arbitrary bytes as an embedded OS image: the container and OS image file
// readers, the whole check and the image tool's description of it. Random
// bytes rarely get past the header checksum, so each input is checked a
// second time with entry 0's header checksum made right, to reach the
// section checks.
#include "osimage/BinFile.h"
#include "osimage/BinFileWriter.h"
#include "osimage/CabFile.h"
#include "osimage/ImageCheck.h"
#include "tools/image/ImageInfo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Inspect(const uint8_t* data, size_t size)
{
    Kappel::CheckOsImage(data, size);
    Kappel::CBinFile(data, size).Check();
    ImageTool::DescribeImage(data, size).dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Inspect(data, size);

    const Kappel::CCabFile cab(data, size);
    if (!cab.IsEntryInsideData(0) || cab.EntrySize(0) < Kappel::CBinFile::kHeaderSize)
        return 0;
    std::vector<uint8_t> sealed(data, data + size);
    Kappel::SealBinFileHeader(sealed.data() + cab.EntryOffset(0));
    Inspect(sealed.data(), sealed.size());
    return 0;
}
