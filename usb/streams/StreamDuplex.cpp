/*
 * Ties one stream to a device slot and passes what happens there to the port as events. The stream
 * has two links: its target is the port, which receives what it posts, and its place in the
 * factory's chain lets it see arriving devices. The slot member holds the state: kNoSlot means
 * waiting, another value names the device that opening, writing and closing refer to. Manager
 * callbacks only build and post events, apart from OnClosed, which also unbinds the stream.
 */
#include "usb/streams/StreamDuplex.h"

#include "usb/manager/USBMan.h"
#include "usb/port/Factory.h"
#include "usb/streams/USBEventTypes.h"

#include <cerrno>

namespace Dromund::USB {

CStreamDuplex::CStreamDuplex(CFactory* factory, const DeviceFilter& filter, wxEvtHandler* port, int32_t id)
    : CEventHandlerEx(id), factory(factory), manager(factory->GetManager()), filter(filter)
{
    SetTarget(port);
    Bind(EVT_USB_DEVICE_ADDED, &CStreamDuplex::OnDeviceAddedEvent, this);
    factory->AddListener(this);
}

CStreamDuplex::CStreamDuplex(CFactory* factory, uint8_t boundSlot, wxEvtHandler* port, int32_t id)
    : CEventHandlerEx(id), factory(factory), manager(factory->GetManager()), slot(boundSlot)
{
    // Accepts nothing until the device is open and says what it is.
    filter.productIds = {-1};
    filter.interfaceFunction = 0;
    SetTarget(port);
    Bind(EVT_USB_DEVICE_ADDED, &CStreamDuplex::OnDeviceAddedEvent, this);
    if (OpenSlot()) {
        // The filter takes on the identity of the opened device, so after a removal the stream
        // binds again only to one with the same product id and interface function.
        if (const CUSBDeviceInfo* info = manager.GetDeviceInfo(boundSlot)) {
            filter.productIds = {info->GetProductId()};
            filter.interfaceFunction = info->GetInterfaceFunction();
        }
        PostStreamEvent(EVT_USB_STREAM_OPENED);
    }
    // Joined last, so an exception further up leaves no dangling listener in the factory.
    factory->AddListener(this);
}

CStreamDuplex::~CStreamDuplex()
{
    // Leaves the chain before closing, so that no arrival can be posted to a stream that is being
    // destroyed.
    factory->RemoveListener(this);
    CloseSlot();
}

bool CStreamDuplex::OpenSlot()
{
    try {
        manager.OpenPort(slot, this);
        return true;
    } catch (const XUSBException& failure) {
        // Posted while slot is still set, so the event names the slot that failed even when the
        // caller unbinds afterwards.
        PostStreamError(failure.GetResult());
        return false;
    }
}

void CStreamDuplex::CloseSlot()
{
    if (slot == kNoSlot || !manager.HasDevice(slot))
        return;
    try {
        manager.ClosePort(slot);
    } catch (const XUSBException&) {
        // Closing a device that fails to close leaves nothing to do: the
        // manager has reset the slot, and a destructor must not throw.
    }
}

void CStreamDuplex::Close()
{
    // CloseSlot itself leaves slot as it is, and a stream that still has a slot does not bind to
    // an arriving device.
    CloseSlot();
}

bool CStreamDuplex::IsOpen() const
{
    return slot != kNoSlot && manager.IsPortOpen(slot);
}

const CUSBDeviceInfo* CStreamDuplex::GetDeviceInfo() const
{
    return slot == kNoSlot ? nullptr : manager.GetDeviceInfo(slot);
}

void CStreamDuplex::CheckDevice() const
{
    if (slot == kNoSlot)
        throw XUSBException({ResultWriteFailed, ENODEV});
}

int32_t CStreamDuplex::WriteAsync(const uint8_t* data, size_t length, uint64_t userValue)
{
    CheckDevice();
    return manager.WriteAsync(slot, data, length, userValue);
}

size_t CStreamDuplex::WriteSync(const uint8_t* data, size_t length)
{
    CheckDevice();
    return manager.WriteSync(slot, data, length);
}

void CStreamDuplex::OnDeviceAddedEvent(CEvent& event)
{
    if (!active)
        return;
    const CUSBDeviceInfo* info = manager.GetDeviceInfo(static_cast<uint8_t>(event.GetSlot()));
    if (!info)
        return;
    // Skip offers the arrival to the next listener. A waiting stream that matches keeps the event,
    // so no listener behind it tries to open the same device.
    if (slot != kNoSlot || !info->Matches(filter)) {
        event.Skip();
        return;
    }
    // Set before the open, because OpenSlot reads it and the callbacks stamp it on their events.
    slot = static_cast<uint8_t>(event.GetSlot());
    if (OpenSlot())
        PostStreamEvent(EVT_USB_STREAM_OPENED);
    else
        slot = kNoSlot;
}

void CStreamDuplex::PostStreamEvent(wxEventType type)
{
    CEvent event(type, slot, this);
    PostEvent(event);
}

void CStreamDuplex::PostStreamError(const USBResult& result)
{
    CResultEvent event(EVT_USB_STREAM_ERROR, slot, this);
    event.SetResult(result);
    PostEvent(event);
}

void CStreamDuplex::PostIOEvent(wxEventType type, const USBResult& result, const uint8_t* data, size_t length)
{
    CIOEvent event(type, slot, this);
    event.SetResult(result);
    event.SetData(data, length);
    PostEvent(event);
}

void CStreamDuplex::OnInterruptData(USBResult result, const uint8_t* data, size_t length)
{
    PostIOEvent(EVT_USB_INTERRUPT, result, data, length);
}

void CStreamDuplex::OnReadData(USBResult result, const uint8_t* data, size_t length)
{
    PostIOEvent(EVT_USB_READ, result, data, length);
}

void CStreamDuplex::OnWriteDone(USBResult result, size_t bytesWritten, uint64_t userValue, int32_t sequence)
{
    CIOEvent event(EVT_USB_WRITTEN, slot, this);
    event.SetResult(result);
    // Only the count is set, as a finished write brings no data back.
    event.SetLength(bytesWritten);
    event.SetUserValue(userValue);
    event.SetSequence(sequence);
    PostEvent(event);
}

void CStreamDuplex::OnStreamError(USBResult result)
{
    if (active)
        PostStreamError(result);
}

void CStreamDuplex::OnClosed()
{
    // Posted before slot is cleared; the other way round the event would carry kNoSlot.
    PostStreamEvent(EVT_USB_STREAM_CLOSED);
    slot = kNoSlot;
}

}  // namespace Dromund::USB
