#pragma once

#include "CtrlMessages.h"
#include "protocol/port/ProtocolBase.h"

namespace Kappel::Protocol::Ctrl {

// The control family under protocol id 7, version 0. Decodes each frame into
// its message class and calls that class's callback; the update engine and
// the simulated instrument derive from it. Used on the port's thread.
class CCtrlBase : public Port::CProtocolBase {
public:
    static constexpr uint32_t kProtocolId = 7;
    static constexpr uint32_t kVersion = 0;

    explicit CCtrlBase(Port::CPortBase* port);

    // Frames of another version or of an unknown type are dropped without
    // notice, and so are messages whose fields run past the received frame.
    void OnReceive(CBitStreamI& frame, const Port::CMsgHeader& header) override;
    uint32_t GetProtocolId() const override { return kProtocolId; }

    // One callback per message; each does nothing unless a client handles it.
#define KAPPEL_CTRL_CALLBACK(Name) \
    virtual void On##Name(const C##Name&) {}
    KAPPEL_CTRL_MESSAGES(KAPPEL_CTRL_CALLBACK)
#undef KAPPEL_CTRL_CALLBACK

protected:
    // A frame of this protocol id reached no callback. Only for observers
    // such as the frame decoder tool; the family itself stays silent.
    virtual void OnDropped(const Port::CMsgHeader& header);

private:
    bool Dispatch(CBitStreamI& frame, uint32_t type);
    template <typename Msg>
    bool Deliver(CBitStreamI& frame, void (CCtrlBase::*callback)(const Msg&));
};

}  // namespace Kappel::Protocol::Ctrl
