#include "UIProtocol.h"

#include "protocol/port/PortBase.h"
#include "protocol/streams/BitStream.h"

#include <algorithm>

namespace Dromund::Protocol::UI {

namespace UIMsg = Kappel::Protocol::UI;

CUIProtocol::CUIProtocol(Kappel::Port::CPortBase* port, IUIFinish* finish)
    : CUIBase(port), sendBuffer(kSendBufferSize), finish(finish), registeredPort(port)
{
    registeredPort->Register(this);
}

CUIProtocol::~CUIProtocol()
{
    registeredPort->Unregister(this);
    Disarm();
}

void CUIProtocol::SendMessage(Kappel::Port::CMsgBase& message)
{
    Kappel::CBitStreamO out(sendBuffer.data(), static_cast<int32_t>(sendBufferSize * 8));
    message.Write(out);
    Send(out);
}

int CUIProtocol::SendAwaiting(Kappel::Port::CMsgBase& message, State next)
{
    if (state != Ready)
        return kNotReady;
    state = next;
    SendMessage(message);
    Arm(ReplyTimeoutMs());
    return kSent;
}

int CUIProtocol::QueryInfo()
{
    ASSERT_OWNING_THREAD(owningThread);
    UIMsg::CQryInfo query(this);
    return SendAwaiting(query, AwaitInfo);
}

int CUIProtocol::Begin()
{
    ASSERT_OWNING_THREAD(owningThread);
    UIMsg::CReqBegin request(this);
    return SendAwaiting(request, AwaitBegin);
}

int CUIProtocol::End()
{
    ASSERT_OWNING_THREAD(owningThread);
    UIMsg::CReqEnd request(this);
    return SendAwaiting(request, AwaitEnd);
}

int CUIProtocol::Progress(int percent)
{
    ASSERT_OWNING_THREAD(owningThread);
    if (state != Ready)
        return kNotReady;
    if (itemCount == 0)
        return kNoDisplay;
    UIMsg::CReqProgress request(this);
    request.first = 0;
    request.second = items[0].second > 1 ? 1 : 0;
    request.third = 0;
    request.percent = static_cast<uint32_t>(percent);
    SendMessage(request);
    return kSent;
}

int CUIProtocol::Text(const wxString& text)
{
    ASSERT_OWNING_THREAD(owningThread);
    if (state != Ready)
        return kNotReady;
    if (itemCount == 0)
        return kNoDisplay;
    UIMsg::CReqText request(this);
    // The display takes single-byte characters; a text the current conversion
    // cannot express goes out empty rather than garbled.
    const wxCharBuffer converted = text.mb_str(*wxConvCurrent);
    request.SetText(converted.data() ? converted.data() : "");
    SendMessage(request);
    return kSent;
}

void CUIProtocol::OnError(const Kappel::Port::CPortError&)
{
    ASSERT_OWNING_THREAD(owningThread);
    // Nobody is told, not even while the end is awaited: the port tells the
    // engine of the same error, and the engine stops on it. Reporting the end
    // here would send the reboot into the new OS just before that stop.
    if (state == Ready)
        return;
    Disarm();
    state = Broken;
}

void CUIProtocol::OnDisconnect()
{
    ASSERT_OWNING_THREAD(owningThread);
    // The instrument is gone: no reply can come, and the engine reports the
    // lost contact.
    Disarm();
    state = Broken;
}

void CUIProtocol::OnTimeout()
{
    ASSERT_OWNING_THREAD(owningThread);
    // A display that never answers must not hold up the update: the image
    // transfer goes on without it, as after a refused display.
    const int awaited = state;
    state = Broken;
    switch (awaited) {
    case AwaitInfo:
        finish->OnInfoRecevied(true, 0, items.data());
        break;
    case AwaitBegin:
        finish->AfterUIBegin(true);
        break;
    case AwaitEnd:
        finish->AfterUIEnd(true);
        break;
    default:
        break;
    }
}

void CUIProtocol::OnRpyInfo(const UIMsg::CRpyInfo& message)
{
    // A reply nobody waits for leaves the wait's timer running.
    if (state != AwaitInfo)
        return;
    Disarm();
    if (message.result != 0) {
        finish->OnInfoRecevied(true, 0, items.data());
        return;
    }
    itemCount = std::min(message.count, kMaxItems);
    for (uint32_t i = 0; i < itemCount; ++i)
        items[i] = DisplayItem{message.items[i].first, message.items[i].second, message.items[i].third};
    state = Ready;
    finish->OnInfoRecevied(false, itemCount, items.data());
}

void CUIProtocol::OnAckBegin(const UIMsg::CAckBegin& message)
{
    // A reply nobody waits for leaves the wait's timer running.
    if (state != AwaitBegin)
        return;
    Disarm();
    state = Ready;
    finish->AfterUIBegin(message.result != 0);
}

void CUIProtocol::OnAckEnd(const UIMsg::CAckEnd& message)
{
    // A reply nobody waits for leaves the wait's timer running.
    if (state != AwaitEnd)
        return;
    Disarm();
    state = message.result == 0 ? Ready : Broken;
    finish->AfterUIEnd(message.result != 0);
}

}  // namespace Dromund::Protocol::UI
