#pragma once

#include "RecordingPort.h"
#include "protocol/port/MsgBase.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace TestSupport {

// A protocol under any id and version that hands each received frame to a
// function: lets a test speak one side of a family with its message classes.
class CatchingProtocol : public Kappel::Port::CProtocolBase {
public:
    CatchingProtocol(Kappel::Port::CPortBase* port, uint32_t id, uint32_t version)
        : CProtocolBase(port, version), id(id)
    {
        port->Register(this);
    }
    ~CatchingProtocol() override { port->Unregister(this); }

    void OnReceive(Kappel::CBitStreamI& frame, const Kappel::Port::CMsgHeader& header) override
    {
        if (handler)
            handler(frame, header);
    }
    uint32_t GetProtocolId() const override { return id; }

    std::function<void(Kappel::CBitStreamI&, const Kappel::Port::CMsgHeader&)> handler;

private:
    uint32_t id;
};

// The frame of a message of protocol id/version, its fields set by fill.
template <typename Msg>
std::vector<uint8_t> EncodeMessage(uint32_t id, uint32_t version, const std::function<void(Msg&)>& fill = {})
{
    RecordingPort port;
    CatchingProtocol protocol(&port, id, version);
    Msg message(&protocol);
    if (fill)
        fill(message);
    std::vector<uint8_t> buffer(port.GetMaxMessageSize());
    Kappel::CBitStreamO out(buffer.data(), static_cast<int32_t>(buffer.size() * 8));
    buffer.resize(message.Write(out));
    return buffer;
}

// The message of type Msg in frame, decoded as protocol id/version does; empty
// when the frame is another message or does not decode. Data blocks the
// message points to are not valid after the call.
template <typename Msg>
std::optional<Msg> DecodeMessage(const std::vector<uint8_t>& frame, uint32_t id, uint32_t version)
{
    RecordingPort port;
    CatchingProtocol protocol(&port, id, version);
    std::optional<Msg> result;
    protocol.handler = [&](Kappel::CBitStreamI& in, const Kappel::Port::CMsgHeader& header) {
        if (header.type == Msg::kType)
            Kappel::Port::ReadAndDeliver<Msg>(&protocol, in, [&](Msg& message) { result.emplace(message); });
    };
    port.Deliver(frame);
    return result;
}

}  // namespace TestSupport
