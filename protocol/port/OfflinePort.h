#pragma once

#include "MsgBase.h"
#include "PortUSBBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kappel::Port {

// A port with the USB framing and no transport: it checks and routes the
// frames it is handed, as the instrument's port would, and frames messages
// into a buffer of the caller's. It sends nothing. For decoding frames that
// were recorded, and for the one frame the USB manager writes on its own.
class COfflinePort : public CPortUSBBase {
public:
    int32_t SendSync(CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    int32_t Send(CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    uint32_t GetMaxMessageSize() const override { return kMaxFrameSize; }
    std::string GetPortErrorText(const CPortError& error) const override;

    // The header of the frame Receive last read.
    const CMsgHeader& GetCurrent() const { return current; }

    // The frame of message, bound to a protocol of this port.
    static std::vector<uint8_t> Frame(CMsgBase& message);

private:
    // Room for any frame the program builds without data blocks.
    static constexpr uint32_t kMaxFrameSize = 4096;
};

}  // namespace Kappel::Port
