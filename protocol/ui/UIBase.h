#pragma once

#include "UIMessages.h"
#include "protocol/port/ProtocolBase.h"

namespace Kappel::Protocol::UI {

// The user-interface family under protocol id 6, version 1. The UI client and
// the simulated instrument's display derive from it. Used on the port's
// thread.
class CUIBase : public Port::CProtocolBase {
public:
    static constexpr uint32_t kProtocolId = 6;
    static constexpr uint32_t kVersion = 1;

    explicit CUIBase(Port::CPortBase* port);

    // Frames of another version or of an unknown type are dropped without
    // notice, and so are messages whose fields run past the received frame.
    void OnReceive(CBitStreamI& frame, const Port::CMsgHeader& header) override;
    uint32_t GetProtocolId() const override { return kProtocolId; }

    // One callback per message; each does nothing unless a client handles it.
#define KAPPEL_UI_CALLBACK(Name) \
    virtual void On##Name(const C##Name&) {}
    KAPPEL_UI_MESSAGES(KAPPEL_UI_CALLBACK)
#undef KAPPEL_UI_CALLBACK

protected:
    // A frame of this protocol id reached no callback. Only for observers
    // such as the frame decoder tool; the family itself stays silent.
    virtual void OnDropped(const Port::CMsgHeader& header);

private:
    bool Dispatch(CBitStreamI& frame, uint32_t type);
    template <typename Msg>
    bool Deliver(CBitStreamI& frame, void (CUIBase::*callback)(const Msg&));
};

}  // namespace Kappel::Protocol::UI
