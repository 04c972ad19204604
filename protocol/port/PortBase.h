#pragma once

#include "PortError.h"
#include "protocol/streams/BitStream.h"

#include <array>
#include <cstdint>
#include <string>

namespace Kappel::Port {

class CProtocolBase;

// A transport: frames outgoing messages, checks incoming frames and routes
// each by its protocol id to one of 16 protocol slots. Free slots hold the
// placeholder protocol, so dispatch always has an object to call.
// Used on one thread (the GUI thread's event loop); nothing here is locked.
class CPortBase {
public:
    static constexpr uint32_t kProtocolSlots = 16;

    CPortBase();
    virtual ~CPortBase() = default;

    CPortBase(const CPortBase&) = delete;
    CPortBase& operator=(const CPortBase&) = delete;

    // A second protocol with the same id replaces the first. Ids of 16 or more
    // are ignored.
    virtual void Register(CProtocolBase* protocol);
    // Empties the protocol's slot, whatever protocol is there.
    virtual void Unregister(CProtocolBase* protocol);
    virtual int32_t Receive(Kappel::CBitStreamI& frame) = 0;
    // 0 sent, 1 failed.
    virtual int32_t SendSync(CProtocolBase* protocol, Kappel::CBitStreamO& out) = 0;
    // Sequence number of the write, -1 when the write failed to start.
    virtual int32_t Send(CProtocolBase* protocol, Kappel::CBitStreamO& out) = 0;
    // Transport hooks for ports that buffer or poll; the USB transport needs
    // none of them and keeps these defaults.
    virtual void Flush() {}
    virtual int32_t ReceivePending() { return -1; }
    virtual void Purge() {}
    virtual uint32_t GetHeaderSize() const = 0;
    virtual uint32_t GetTrailerSize() const = 0;
    // Alignment a frame must be padded to; 0 for none.
    virtual uint32_t GetMessageAlignment() const { return 0; }
    virtual uint32_t GetMaxMessageSize() const = 0;
    virtual std::string GetPortErrorText(const CPortError& error) const = 0;
    virtual void ReadHeader(CProtocolBase* protocol, Kappel::CBitStreamI& in, CMsgHeader* out) = 0;
    virtual void WriteHeader(CProtocolBase* protocol, Kappel::CBitStreamO& out, uint32_t type, bool* sevenBitOut) = 0;
    virtual void ReadTrailer(CProtocolBase* protocol, Kappel::CBitStreamI& in) = 0;
    virtual void WriteTrailer(CProtocolBase* protocol, Kappel::CBitStreamO& out) = 0;

    bool IsRegistered(const CProtocolBase* protocol) const;
    void NotifyConnect();
    void NotifyDisconnect();
    void NotifyError(const CPortError& error);
    std::string GetErrorText(const CPortError& error) const;

protected:
    std::array<CProtocolBase*, kProtocolSlots> protocols;
    CMsgHeader current;
};

}  // namespace Kappel::Port
