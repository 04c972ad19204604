/*
 * Puts a tracing layer around the USB port: frames are decoded for the listener and the reply
 * watcher, then handed to the base class unchanged. Both setters make sure a decoder exists, which
 * Send and Receive rely on without checking.
 */
#include "TracedPort.h"

#include "protocol/decode/FrameDecoder.h"

CTracedPortUSB::CTracedPortUSB(Dromund::USB::CFactory* factory, const Dromund::USB::DeviceFilter& filter,
                               wxEvtHandler* owner)
    : CPortUSB(factory, filter, owner, false)
{
}

// Defined here, where CFrameDecoder is a complete type, because the header only declares it and
// the unique_ptr needs its destructor.
CTracedPortUSB::~CTracedPortUSB() = default;

void CTracedPortUSB::SetListener(Listener value)
{
    listener = std::move(value);
    MakeDecoder();
}

void CTracedPortUSB::SetReplyWatcher(IReplyWatcher* watcher)
{
    replyWatcher = watcher;
    MakeDecoder();
}

void CTracedPortUSB::MakeDecoder()
{
    // One decoder serves both and is kept once made, even when the listener or watcher is taken
    // away again.
    if ((listener || replyWatcher) && !decoder)
        decoder = std::make_unique<Kappel::Decode::CFrameDecoder>();
}

int32_t CTracedPortUSB::Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out)
{
    if (listener)
        listener(true, decoder->Decode(out.GetBuffer(), out.GetPos() / 8));
    return CPortUSB::Send(protocol, out);
}

int32_t CTracedPortUSB::Receive(Kappel::CBitStreamI& frame)
{
    if (!listener && !replyWatcher)
        return CPortUSB::Receive(frame);
    // Decoded once, with the size turned from bits into bytes, and shared by both.
    const nlohmann::ordered_json decoded = decoder->Decode(frame.GetBuffer(), static_cast<size_t>(frame.GetSize()) / 8);
    // Told before the engine acts on it, so that the reply comes before what
    // it causes.
    if (listener)
        listener(false, decoded);
    if (replyWatcher == nullptr)
        return CPortUSB::Receive(frame);
    replyWatcher->ReplyReceived(decoded);
    const int32_t code = CPortUSB::Receive(frame);
    replyWatcher->ReplyHandled();
    return code;
}
