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

    virtual void OnReqIdentify(const CReqIdentify& message) = 0;
    virtual void OnReqUpdRefChecksum(const CReqUpdRefChecksum& message) = 0;
    virtual void OnReqChecksum(const CReqChecksum& message) = 0;
    virtual void OnReqMemWrite(const CReqMemWrite& message) = 0;
    virtual void OnReqMemDump(const CReqMemDump& message) = 0;
    virtual void OnReqReset(const CReqReset& message) = 0;
    virtual void OnReqErase(const CReqErase& message) = 0;
    virtual void OnReqXfrEnd(const CReqXfrEnd& message) = 0;
    virtual void OnReqXfrData(const CReqXfrData& message) = 0;
    virtual void OnReqXfrBegin(const CReqXfrBegin& message) = 0;
    virtual void OnQryInfo(const CQryInfo& message) = 0;
    virtual void OnAckIdentify(const CAckIdentify& message) = 0;
    virtual void OnAckUpdRefChecksum(const CAckUpdRefChecksum& message) = 0;
    virtual void OnRpyChecksum(const CRpyChecksum& message) = 0;
    virtual void OnAckMemWrite(const CAckMemWrite& message) = 0;
    virtual void OnAckMemDump(const CAckMemDump& message) = 0;
    virtual void OnAckReset(const CAckReset& message) = 0;
    virtual void OnAckErase(const CAckErase& message) = 0;
    virtual void OnAckXfrEnd(const CAckXfrEnd& message) = 0;
    virtual void OnAckXfrData(const CAckXfrData& message) = 0;
    virtual void OnAckXfrBegin(const CAckXfrBegin& message) = 0;
    virtual void OnRpyInfo(const CRpyInfo& message) = 0;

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
