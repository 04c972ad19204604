/*
 * Validates an OS image in two stages, the container and then the OS image file at its entry 0,
 * and turns the outcomes into text. The first failure sets the fault and returns, while the cab
 * and bin fields keep the detailed reason. The later stages depend on the earlier ones, because
 * the entry is located through the container header.
 */
#include "ImageCheck.h"

#include "ImageTexts.h"

namespace Kappel {

ImageCheckResult CheckOsImage(const uint8_t* data, size_t size)
{
    ImageCheckResult result;
    const CCabFile cab(data, size);
    result.cab = cab.Check();
    if (result.cab != CabCheck::Passed) {
        result.fault = ImageFault::CabInvalid;
        return result;
    }
    // The container check accepts offset 0 when the size is usable, so it is caught here. An
    // all-zero entry 0 beside another present entry also ends here.
    if (cab.EntryOffset(0) == 0) {
        result.fault = ImageFault::CabParseError;
        return result;
    }
    // Must precede EntryData(), which gives nullptr for an entry outside the data. CBinFile does
    // not report OutsideContainer itself, so it is set here.
    if (!cab.IsEntryInsideData(0)) {
        result.fault = ImageFault::BinFileBroken;
        result.bin.check = BinCheck::OutsideContainer;
        return result;
    }
    const CBinFile bin(cab.EntryData(0), cab.EntrySize(0));
    result.bin = bin.Check();
    if (result.bin.check != BinCheck::Passed) {
        result.fault = ImageFault::BinFileBroken;
        return result;
    }
    // Reached only after both checks passed; for a rejected image, version and build stay 0.
    result.version = bin.Version();
    result.build = bin.Build();
    return result;
}

const char* ImageFaultText(ImageFault fault)
{
    // Without a default label, a compiler can warn when a new enumerator has no case.
    switch (fault) {
    case ImageFault::CabInvalid:
        return ImageTexts::kCabInvalid;
    case ImageFault::CabParseError:
        return ImageTexts::kCabParseError;
    case ImageFault::BinFileBroken:
        return ImageTexts::kBinFileBroken;
    case ImageFault::None:
        break;
    }
    return nullptr;
}

// Unlike ImageFaultText, the two name functions do not return null: a value outside the
// enumerators gives "unknown".
const char* CabCheckName(CabCheck check)
{
    switch (check) {
    case CabCheck::Passed:
        return "passed";
    case CabCheck::HeaderOutsideData:
        return "container-header-outside-data";
    case CabCheck::NoEntry:
        return "no-entry";
    case CabCheck::EntriesOverlap:
        return "entries-overlap";
    }
    return "unknown";
}

const char* BinCheckName(BinCheck check)
{
    switch (check) {
    case BinCheck::Passed:
        return "passed";
    case BinCheck::OutsideContainer:
        return "entry-outside-container";
    case BinCheck::HeaderOutsideData:
        return "header-outside-data";
    case BinCheck::ErasedHeader:
        return "erased-header";
    case BinCheck::HeaderChecksum:
        return "header-checksum";
    case BinCheck::Format:
        return "format";
    case BinCheck::TooManySections:
        return "too-many-sections";
    case BinCheck::CodeSection:
        return "code-section";
    case BinCheck::SectionName:
        return "section-name";
    case BinCheck::SectionOutsideData:
        return "section-outside-data";
    case BinCheck::SectionChecksum:
        return "section-checksum";
    }
    return "unknown";
}

}  // namespace Kappel
