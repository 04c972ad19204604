#pragma once

#include "PortError.h"
#include "protocol/streams/BitStream.h"

#include <cstdint>
#include <string>

namespace Kappel::Port {

class CPortBase;

// One family of messages bound to a port under a fixed protocol id.
// Used on the thread that dispatches the port's frames (the GUI thread).
class CProtocolBase {
public:
    CProtocolBase(CPortBase* port, uint32_t version);
    virtual ~CProtocolBase() = default;

    CProtocolBase(const CProtocolBase&) = delete;
    CProtocolBase& operator=(const CProtocolBase&) = delete;

    // The frame this protocol sent with that sequence number has been written.
    virtual void OnSent(int32_t sequence);
    virtual void OnReceive(Kappel::CBitStreamI& frame, const CMsgHeader& header) = 0;
    virtual void OnConnect();
    virtual void OnDisconnect();
    virtual void OnError(const CPortError& error);
    virtual uint32_t GetProtocolId() const = 0;

    // Hands the frame in out to the port; the port's sequence number, or -1.
    int32_t Send(Kappel::CBitStreamO& out);
    std::string GetErrorText(const CPortError& error) const;

    uint32_t GetVersion() const { return version; }
    CPortBase* GetPort() const { return port; }

protected:
    uint32_t version;
    CPortBase* port;
};

// The placeholder in every free protocol slot: it ignores everything.
class CProtocolDummy : public CProtocolBase {
public:
    // The one instance, created before the first port needs it.
    static CProtocolDummy& Instance();

    void OnReceive(Kappel::CBitStreamI& frame, const CMsgHeader& header) override;
    uint32_t GetProtocolId() const override { return 0; }

private:
    CProtocolDummy();
};

}  // namespace Kappel::Port
