#pragma once

#include "usb/port/PortUSB.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace Kappel::Decode {
class CFrameDecoder;
}

// The instrument's USB port in a session: the same port, which also tells
// each frame it sends and receives, decoded, to a listener (the terminal's
// --verbose). Without one it decodes nothing. GUI thread only.
class CTracedPortUSB : public Dromund::Port::CPortUSB {
public:
    using Listener = std::function<void(bool sent, const nlohmann::ordered_json& frame)>;

    CTracedPortUSB(Dromund::USB::CFactory* factory, const Dromund::USB::DeviceFilter& filter, wxEvtHandler* owner);
    ~CTracedPortUSB() override;

    void SetListener(Listener value);

    int32_t Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    int32_t Receive(Kappel::CBitStreamI& frame) override;

private:
    Listener listener;
    std::unique_ptr<Kappel::Decode::CFrameDecoder> decoder;
};
