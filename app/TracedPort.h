#pragma once

#include "usb/port/PortUSB.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace Kappel::Decode {
class CFrameDecoder;
}

// Told of each frame the instrument sends, decoded, around its handling:
// what the engine says while it handles the frame is about that frame.
// GUI thread only.
class IReplyWatcher {
public:
    virtual void ReplyReceived(const nlohmann::ordered_json& frame) = 0;
    virtual void ReplyHandled() = 0;

protected:
    ~IReplyWatcher() = default;
};

// The USB port of both front ends: the same port, which also tells each
// frame it sends and receives, decoded, to a listener (the terminal's
// --verbose), and each frame it receives to a reply watcher (the session
// log). Without either it decodes nothing. GUI thread only.
class CTracedPortUSB : public Dromund::Port::CPortUSB {
public:
    using Listener = std::function<void(bool sent, const nlohmann::ordered_json& frame)>;

    CTracedPortUSB(Dromund::USB::CFactory* factory, const Dromund::USB::DeviceFilter& filter, wxEvtHandler* owner);
    ~CTracedPortUSB() override;

    void SetListener(Listener value);
    // nullptr: none.
    void SetReplyWatcher(IReplyWatcher* watcher);

    int32_t Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    int32_t Receive(Kappel::CBitStreamI& frame) override;

private:
    void MakeDecoder();

    Listener listener;
    IReplyWatcher* replyWatcher = nullptr;
    std::unique_ptr<Kappel::Decode::CFrameDecoder> decoder;
};
