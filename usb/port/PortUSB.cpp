/*
 * Joins the protocol core to one replaceable stream. Frames go out through StreamFor, and the
 * outcome comes back later as events whose handlers notify the protocols and post to the owner.
 * The stream is made anew at construction, on a retry and on a reconnect, always through
 * RecreateStream. The connected flag follows the handled events while IsOpen asks the stream
 * itself, so for a moment after an opening the two can differ, and Register depends on that.
 */
#include "usb/port/PortUSB.h"

#include "usb/port/Factory.h"
#include "usb/port/PortErrorCodes.h"
#include "usb/streams/StreamDuplex.h"
#include "usb/streams/USBEventTypes.h"

#include "protocol/port/ProtocolBase.h"

#include <cerrno>

namespace Dromund::Port {

using namespace Dromund::USB;
using Kappel::Port::CPortError;
using Kappel::Port::CProtocolBase;

CPortUSB::CPortUSB(CFactory* factory, const DeviceFilter& filter, wxEvtHandler* owner, bool passive)
    : CEventHandlerEx(-1), factory(factory), filter(filter), passive(passive), retryTimer(this, kRetryTimerId)
{
    emptyInfo.SetProductId(0);
    emptyInfo.SetInterfaceFunction(0);

    // Arrivals, removals and device errors are not handled here: they go on
    // to the owner.
    Bind(EVT_USB_DEVICE_BUSY, &CPortUSB::OnDeviceBusy, this);
    Bind(EVT_USB_READ, &CPortUSB::OnRead, this);
    Bind(EVT_USB_WRITTEN, &CPortUSB::OnWritten, this);
    Bind(EVT_USB_INTERRUPT, &CPortUSB::OnInterrupt, this);
    Bind(EVT_USB_STREAM_ERROR, &CPortUSB::OnStreamErrorEvent, this);
    Bind(EVT_USB_STREAM_OPENED, &CPortUSB::OnOpened, this);
    Bind(EVT_USB_STREAM_CLOSED, &CPortUSB::OnStreamClosed, this);
    Bind(wxEVT_TIMER, &CPortUSB::Retry, this, kRetryTimerId);

    SetTarget(owner);
    factory->AddListener(this);
    try {
        RecreateStream();
    } catch (const XUSBException&) {
        // Without a destructor to run, the factory must not keep a dangling
        // listener.
        factory->RemoveListener(this);
        throw;
    }
    RefreshMaxMessageSize();
}

CPortUSB::~CPortUSB()
{
    // The protocols hear of the disconnect first, while the port is still whole. Leaving the
    // factory's chain comes next, so no further device event can be posted here during the rest of
    // the teardown.
    NotifyDisconnect();
    factory->RemoveListener(this);
    stream.reset();
    retryTimer.Stop();
}

void CPortUSB::RecreateStream()
{
    // Dropped before the search, not by the assignment, so the old and new streams never exist
    // together. If CreateStream throws, the port is left with no stream, which the other methods
    // allow for.
    stream.reset();
    stream = factory->CreateStream(filter, this, -1, passive);
}

void CPortUSB::FollowSerialNumber(const std::string& serialNumber)
{
    ASSERT_OWNING_THREAD(owningThread);
    filter.serialNumber = serialNumber;
    if (stream)
        stream->SetSerialNumber(serialNumber);
}

void CPortUSB::RefreshMaxMessageSize()
{
    // IsOpen is asked first because an unbound stream has no device record. Without an open device
    // the previous size is kept.
    if (stream && stream->IsOpen())
        maxMessageSize = stream->GetDeviceInfo()->GetBufferSize();
}

void CPortUSB::Register(CProtocolBase* protocol)
{
    ASSERT_OWNING_THREAD(owningThread);
    CPortBase::Register(protocol);
    // Until the stream's opening has come round, it tells every protocol
    // registered by then: a protocol told here would hear it twice.
    if (connected && !passive)
        protocol->OnConnect();
}

// Both failures carry result code 8, which the protocols see as port code 20 (8 + 12); only the
// errno in the detail tells a missing device from an oversized frame.
CStreamDuplex& CPortUSB::StreamFor(const Kappel::CBitStreamO& out)
{
    if (!stream)
        throw XUSBException({ResultWriteFailed, ENODEV});
    // A frame that overran its buffer lost its end and CRC: never send it.
    if (out.IsOverrun())
        throw XUSBException({ResultWriteFailed, EMSGSIZE});
    return *stream;
}

int32_t CPortUSB::SendSync(CProtocolBase*, Kappel::CBitStreamO& out)
{
    ASSERT_OWNING_THREAD(owningThread);
    try {
        // The position counts bits and the stream takes bytes: 512 bits go out as 64 bytes. Bits
        // beyond the last full byte would be cut off.
        StreamFor(out).WriteSync(out.GetBuffer(), out.GetPos() / 8);
        return 0;
    } catch (const XUSBException& failure) {
        ReportError(failure.GetResult());
        return 1;
    }
}

int32_t CPortUSB::Send(CProtocolBase* protocol, Kappel::CBitStreamO& out)
{
    ASSERT_OWNING_THREAD(owningThread);
    try {
        // The sender's address travels as the user value and comes back in OnWritten, which uses
        // it to find the protocol to tell.
        return StreamFor(out).WriteAsync(out.GetBuffer(), out.GetPos() / 8, reinterpret_cast<uintptr_t>(protocol));
    } catch (const XUSBException& failure) {
        ReportError(failure.GetResult());
        return -1;
    }
}

std::string CPortUSB::GetPortErrorText(const CPortError& error) const
{
    // Undoes the shift made by ToPortError, so port code 20 reads as result 8 again. Results 24
    // and 25 share a port code and both come back as 24.
    return ResultText(ToUSBResult(error));
}

bool CPortUSB::IsOpen() const
{
    ASSERT_OWNING_THREAD(owningThread);
    return stream && stream->IsOpen();
}

const CUSBDeviceInfo* CPortUSB::GetDeviceInfo() const
{
    ASSERT_OWNING_THREAD(owningThread);
    return stream ? stream->GetDeviceInfo() : &emptyInfo;
}

void CPortUSB::Close()
{
    ASSERT_OWNING_THREAD(owningThread);
    // Cleared before the notification, so a protocol that registers during it is not told of a
    // connection.
    connected = false;
    NotifyDisconnect();
    if (stream)
        stream->Close();
}

void CPortUSB::Shutdown()
{
    ASSERT_OWNING_THREAD(owningThread);
    stream.reset();
    retryTimer.Stop();
}

bool CPortUSB::Reconnect()
{
    ASSERT_OWNING_THREAD(owningThread);
    if (passive)
        return false;
    // Must happen while the old stream still knows its slot. CreateStream skips marked slots;
    // without the mark the search could return the very device being given up.
    if (stream && stream->GetSlot() != kNoSlot)
        factory->MarkDeviceInUse(stream->GetSlot());
    RecreateStream();
    RefreshMaxMessageSize();
    return true;
}

void CPortUSB::ReportError(const USBResult& result)
{
    // The protocols get the numeric port error at once, the owner gets the text through a posted
    // event.
    NotifyError(ToPortError(result));
    PostPortEvent(EVT_PORT_ERROR, ResultText(result));
}

void CPortUSB::PostPortEvent(wxEventType type, const std::string& text)
{
    CPortUSBEvent event(type, text);
    event.SetEventObject(this);
    PostEvent(event);
}

void CPortUSB::PostAccessDenied()
{
    CPortUSBEventEx event(EVT_PORT_ACCESS_DENIED, "Access denied", busySlot);
    event.SetEventObject(this);
    PostEvent(event);
}

void CPortUSB::OnDeviceBusy(CEvent& event)
{
    // A port open on slot 3 passes on a busy event about slot 5, but handles one about slot 3 or
    // without a slot. A port that is not open takes them all, and an event it takes travels no
    // further along the chain.
    if (IsOpen() && event.GetSlot() != stream->GetSlot() && event.GetSlot() != kNoSlot) {
        event.Skip();
        return;
    }
    busySlot = event.GetSlot();
    if (passive) {
        PostAccessDenied();
        return;
    }
    // Silences the old stream until the retry, which replaces it with a new one that starts
    // active.
    if (stream)
        stream->SetActive(false);
    retryTimer.StartOnce(kRetryDelayMs);
}

void CPortUSB::Retry(wxTimerEvent&)
{
    // The device may have opened during the delay, and recreating the stream would then drop a
    // working connection.
    if (passive || IsOpen())
        return;
    try {
        RecreateStream();
    } catch (const XUSBException& failure) {
        if (failure.GetResult().code != ResultDeviceBusy)
            ReportError(failure.GetResult());
        return;
    }
    if (IsOpen()) {
        RefreshMaxMessageSize();
        return;
    }
    // Here the new stream exists but is not open. The owner is told with the slot OnDeviceBusy
    // stored, and the timer is not started again.
    PostAccessDenied();
}

void CPortUSB::OnRead(CIOEvent& event)
{
    if (event.GetResult().code != ResultSuccess) {
        ReportError(event.GetResult());
        return;
    }
    // The bit stream wants its length in bits, so a read of 64 bytes is passed as 512.
    Kappel::CBitStreamI in(event.GetData(), static_cast<int32_t>(event.GetLength() * 8));
    const int32_t code = Receive(in);
    if (code == CPortError::None)
        return;
    // The code from Receive is already in the port's numbering, so it skips ToPortError and has no
    // system error to carry.
    const CPortError error{static_cast<uint32_t>(code), 0};
    NotifyError(error);
    PostPortEvent(EVT_PORT_ERROR, GetErrorText(error));
}

void CPortUSB::OnWritten(CIOEvent& event)
{
    if (event.GetResult().code != ResultSuccess) {
        ReportError(event.GetResult());
        return;
    }
    // Only the pointer's value is compared: the sender may be gone.
    auto* protocol = reinterpret_cast<CProtocolBase*>(static_cast<uintptr_t>(event.GetUserValue()));
    if (IsRegistered(protocol))
        protocol->OnSent(event.GetSequence());
}

// Interrupt data is ignored here; only a failed read has an effect.
void CPortUSB::OnInterrupt(CIOEvent& event)
{
    if (event.GetResult().code != ResultSuccess)
        ReportError(event.GetResult());
}

void CPortUSB::OnStreamErrorEvent(CResultEvent& event)
{
    ReportError(event.GetResult());
}

void CPortUSB::OnOpened(CEvent&)
{
    // A retry still pending could otherwise fire after this device has closed again and replace
    // the stream.
    retryTimer.Stop();
    // The device may have gone again before this event came round.
    if (!IsOpen())
        return;
    const CUSBDeviceInfo* info = stream->GetDeviceInfo();
    // Set before the protocols are notified, so one that sends from its OnConnect already sees
    // this device's limit.
    maxMessageSize = info->GetBufferSize();
    connected = true;
    NotifyConnect();
    PostPortEvent(EVT_PORT_OPENED, info->GetDescription());
}

void CPortUSB::OnStreamClosed(CEvent&)
{
    // The message size is left as it was, so GetMaxMessageSize goes on answering with the last
    // device's value.
    retryTimer.Stop();
    connected = false;
    NotifyDisconnect();
    PostPortEvent(EVT_PORT_CLOSED);
}

}  // namespace Dromund::Port
