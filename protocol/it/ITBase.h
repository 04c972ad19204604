#pragma once

#include "ITMessages.h"
#include "protocol/port/ProtocolBase.h"

namespace Kappel::Protocol::IT {

// The image-transfer family under protocol id 2, in the version the
// instrument reported (0 to 4). The version goes into every frame sent and
// decides which version-dependent fields are on the wire, so it is fixed for
// the life of the object. The image-transfer client and the simulated
// instrument derive from it. Used on the port's thread.
class CITBase : public Port::CProtocolBase {
public:
    static constexpr uint32_t kProtocolId = 2;
    static constexpr uint32_t kMaxVersion = 4;

    CITBase(Port::CPortBase* port, uint32_t version);

    // Frames of a version above 4 or an unknown type are dropped without
    // notice, and so are messages whose fields run past the received frame.
    void OnReceive(CBitStreamI& frame, const Port::CMsgHeader& header) override;
    uint32_t GetProtocolId() const override { return kProtocolId; }

    // One callback per message; each does nothing unless a client handles it.
#define KAPPEL_IT_CALLBACK(Name) \
    virtual void On##Name(const C##Name&) {}
    KAPPEL_IT_MESSAGES(KAPPEL_IT_CALLBACK)
#undef KAPPEL_IT_CALLBACK

protected:
    // A frame of this protocol id reached no callback. Only for observers
    // such as the frame decoder tool; the family itself stays silent.
    virtual void OnDropped(const Port::CMsgHeader& header);

private:
    bool Dispatch(CBitStreamI& frame, uint32_t type);
    template <typename Msg>
    bool Deliver(CBitStreamI& frame, void (CITBase::*callback)(const Msg&));
};

}  // namespace Kappel::Protocol::IT
