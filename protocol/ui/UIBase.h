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

    virtual void OnReqProgress(const CReqProgress& message) = 0;
    virtual void OnReqText(const CReqText& message) = 0;
    virtual void OnQryInfo(const CQryInfo& message) = 0;
    virtual void OnReqEnd(const CReqEnd& message) = 0;
    virtual void OnReqBegin(const CReqBegin& message) = 0;
    virtual void OnRpyInfo(const CRpyInfo& message) = 0;
    virtual void OnAckEnd(const CAckEnd& message) = 0;
    virtual void OnAckBegin(const CAckBegin& message) = 0;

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
