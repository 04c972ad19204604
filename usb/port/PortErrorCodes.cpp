#include "usb/port/PortErrorCodes.h"

#include "protocol/instrument/InstrumentPort.h"

namespace Dromund::Port {

namespace {

// USB result N is port code N + 12: the codes up to 12 are the core's own.
constexpr int32_t kCodeOffset = static_cast<int32_t>(kLastCoreError);
// USB results 24 and 25 share one port code, so 37 has no result of its own.
constexpr uint32_t kSharedCode = 36;
constexpr uint32_t kUnknownCode = 45;

// The engine tells these apart by their port codes.
static_assert(Dromund::USB::ResultReadFailed + kCodeOffset == kBulkReadFailed);
static_assert(Dromund::USB::ResultWriteFailed + kCodeOffset == kBulkWriteFailed);
static_assert(Dromund::USB::ResultInterruptFailed + kCodeOffset == kInterruptReadFailed);

}  // namespace

Kappel::Port::CPortError ToPortError(const Dromund::USB::USBResult& result)
{
    const int32_t code = result.code;
    uint32_t mapped = kUnknownCode;
    // For example 2 becomes 14 and 26 becomes 38, while 24 and 25 both become 36.
    if (code == 0)
        mapped = 0;
    else if ((code >= 1 && code <= 23) || (code >= 26 && code <= 32))
        mapped = static_cast<uint32_t>(code + kCodeOffset);
    else if (code == 24 || code == 25)
        mapped = kSharedCode;
    return {mapped, static_cast<uint32_t>(result.systemError)};
}

Dromund::USB::USBResult ToUSBResult(const Kappel::Port::CPortError& error)
{
    const uint32_t code = error.code;
    // Code 45 matches no branch below, so an unknown result comes back as ResultUnset.
    int32_t result = Dromund::USB::ResultUnset;
    if (code == 0)
        result = 0;
    else if ((code >= 13 && code <= 35) || (code >= 38 && code <= 44))
        result = static_cast<int32_t>(code) - kCodeOffset;
    else if (code == 36 || code == 37)
        result = 24;
    return {result, static_cast<int32_t>(error.detail)};
}

}  // namespace Dromund::Port
