#include "FrameDecoder.h"

#include <limits>

namespace Kappel::Decode {

using Kappel::CBitStreamI;
using Kappel::Port::CMsgHeader;
using Kappel::Port::CPortError;
using Kappel::Port::CProtocolBase;

CITVersionSelector::CITVersionSelector(Kappel::Port::CPortBase* port, std::optional<uint32_t> fixedVersion,
                                       CDecodedFrame& decoded)
    : CProtocolBase(port, 0), fixedVersion(fixedVersion), decoded(decoded)
{
}

void CITVersionSelector::OnReceive(CBitStreamI& frame, const CMsgHeader& header)
{
    CJsonIT family(port, fixedVersion.value_or(header.version), decoded);
    family.OnReceive(frame, header);
}

CFrameDecoder::CFrameDecoder(std::optional<uint32_t> itVersion)
    : control(&port, decoded), imageTransfer(&port, itVersion, decoded), userInterface(&port, decoded)
{
    port.Register(&control);
    port.Register(&imageTransfer);
    port.Register(&userInterface);
}

CFrameDecoder::~CFrameDecoder()
{
    port.Unregister(&userInterface);
    port.Unregister(&imageTransfer);
    port.Unregister(&control);
}

Json CFrameDecoder::Decode(const uint8_t* frame, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 8))
        return {{"error", CPortError::BufferSizeError}, {"text", port.GetErrorText({CPortError::BufferSizeError, 0})}};
    decoded = CDecodedFrame();
    CBitStreamI in(frame, static_cast<int32_t>(size * 8));
    const int32_t code = port.Receive(in);
    if (code != CPortError::None)
        return {{"error", code}, {"text", port.GetErrorText({static_cast<uint32_t>(code), 0})}};
    const CMsgHeader& header = port.GetCurrent();
    // A frame for an id no family speaks sits in the placeholder's slot and
    // comes to nothing, like one a family drops.
    if (decoded.outcome != CDecodedFrame::Outcome::Message)
        return {{"dropped", true}, {"protocol", header.protocolId}, {"version", header.version}, {"type", header.type}};
    return {{"protocol", header.protocolId},
            {"version", header.version},
            {"type", header.type},
            {"class", decoded.className},
            {"fields", decoded.fields}};
}

std::string ToLine(const Json& object)
{
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace Kappel::Decode
