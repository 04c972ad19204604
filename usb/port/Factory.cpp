/*
 * Links the USB manager to the listener chain in both directions. Device callbacks all end in
 * PostDeviceEvent, which packs slot and text into an event and posts it, so the calling thread
 * runs no listener code itself. Stream creation instead reads the manager's slot records directly
 * and hands the chosen slot to a new stream.
 */
#include "usb/port/Factory.h"

#include "usb/streams/StreamDuplex.h"
#include "usb/streams/USBEventTypes.h"

#include <atomic>

namespace Dromund::USB {

namespace {

std::atomic<CFactory*> currentFactory{nullptr};

}  // namespace

CFactory::CFactory(wxEvtHandler* owner, int32_t id, Platform::USB::IUSBHost& host, Platform::IPowerNotices& power)
    : CEventHandlerEx(id)
{
    // The target is set before the manager exists, because the manager gets this object as its
    // callback and a callback without a target would post to the factory itself.
    SetTarget(owner);
    currentFactory = this;
    manager = std::make_unique<CUSBMan>(this, kSlotCount, host, power);
    manager->StartScanTimer();
}

CFactory::~CFactory()
{
    // Destroyed explicitly, so the manager that holds this object as its callback is gone before
    // Current turns null and the chain is torn down.
    manager.reset();
    currentFactory = nullptr;
}

CFactory* CFactory::Current()
{
    return currentFactory;
}

std::unique_ptr<CStreamDuplex> CFactory::CreateStream(const DeviceFilter& filter, wxEvtHandler* port, int32_t id,
                                                      bool passive)
{
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        const CUSBDeviceInfo* info = manager->GetDeviceInfo(slot);
        // A slot marked in use stays skipped even when nobody has its port open.
        if (info && info->Matches(filter) && !info->IsInUse() && !manager->IsPortOpen(slot))
            return std::make_unique<CStreamDuplex>(this, slot, port, id);
    }
    if (passive)
        return nullptr;
    return std::make_unique<CStreamDuplex>(this, filter, port, id);
}

void CFactory::MarkDeviceInUse(uint8_t slot)
{
    manager->SetDeviceInUse(slot, true);
}

void CFactory::PostDeviceEvent(wxEventType type, uint8_t slot, const std::string& text)
{
    CEvent event(type, slot);
    event.SetText(text);
    PostEvent(event);
}

void CFactory::OnDeviceAdded(uint8_t slot)
{
    PostDeviceEvent(EVT_USB_DEVICE_ADDED, slot);
}

void CFactory::OnDeviceRemoved(uint8_t slot)
{
    PostDeviceEvent(EVT_USB_DEVICE_REMOVED, slot);
}

void CFactory::OnDeviceError(uint8_t slot, USBResult result)
{
    // Code 2 becomes the busy event, which a port answers with a retry; code 1, for example,
    // becomes a plain error that the ports leave to the owner.
    wxEventType type = result.code == ResultDeviceBusy ? EVT_USB_DEVICE_BUSY : EVT_USB_DEVICE_ERROR;
    PostDeviceEvent(type, slot, ResultText(result));
}

void CFactory::OnDeviceNotIdentified(uint8_t slot)
{
    PostDeviceEvent(EVT_USB_DEVICE_NOT_IDENTIFIED, slot);
}

void CFactory::OnError(USBResult result)
{
    OnDeviceError(kNoSlot, result);
}

void CFactory::OnPermissionDenied(const std::string& path, const std::string& node, USBResult result)
{
    PostDeviceEvent(EVT_USB_PERMISSION_DENIED, kNoSlot, PermissionDeniedText(path, node, result));
}

}  // namespace Dromund::USB
