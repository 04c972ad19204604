#pragma once

#include "protocol/port/PortUSBBase.h"
#include "protocol/port/ProtocolBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// A port for tests: records every frame sent, completes writes when the test
// says so, and delivers received frames the way the concrete USB port does
// (Receive, then NotifyError for a rejected frame).
class RecordingPort : public Kappel::Port::CPortUSBBase {
public:
    struct SentFrame {
        Kappel::Port::CProtocolBase* protocol;
        int32_t sequence;
        std::vector<uint8_t> bytes;
    };

    explicit RecordingPort(uint32_t maxMessageSize = 65536) : maxMessageSize(maxMessageSize) {}

    int32_t Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    int32_t SendSync(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    uint32_t GetMaxMessageSize() const override { return maxMessageSize; }
    std::string GetPortErrorText(const Kappel::Port::CPortError& error) const override;

    // The write of that sequence number completed: OnSent, if its protocol is
    // still registered.
    void CompleteSend(int32_t sequence);
    // Hands one received frame to Receive; returns its code.
    int32_t Deliver(const std::vector<uint8_t>& frame);

    std::vector<SentFrame> sent;
    bool failSends = false;

private:
    uint32_t maxMessageSize;
    int32_t nextSequence = 1;
};

// A protocol under any id that records what the port did to it.
class RecordingProtocol : public Kappel::Port::CProtocolBase {
public:
    RecordingProtocol(Kappel::Port::CPortBase* port, uint32_t id, uint32_t version = 0);
    ~RecordingProtocol() override;

    void OnSent(int32_t sequence) override;
    void OnReceive(Kappel::CBitStreamI& frame, const Kappel::Port::CMsgHeader& header) override;
    void OnConnect() override;
    void OnDisconnect() override;
    void OnError(const Kappel::Port::CPortError& error) override;
    uint32_t GetProtocolId() const override { return id; }

    // "sent 3", "receive 7/0/1 len 4", "connect", "disconnect", "error 2/0".
    std::vector<std::string> log;
    std::vector<uint8_t> lastPayload;

private:
    uint32_t id;
};

// Bytes of a frame as the USB framing lays it out, CRC computed.
std::vector<uint8_t> MakeFrame(uint32_t id, uint32_t version, uint32_t type, const std::vector<uint8_t>& payload);

}  // namespace TestSupport
