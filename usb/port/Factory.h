#pragma once

#include "protocol/instrument/DeviceFilter.h"
#include "usb/manager/USBMan.h"
#include "usb/port/FactoryCallback.h"
#include "usb/streams/EventHandlerEx.h"

#include <cstdint>
#include <memory>

namespace Dromund::USB {

class CStreamDuplex;

// Owns the USB manager, turns its device callbacks into events posted to the
// head of its listener chain (newest stream first, the owner last), and
// creates the streams of the device filters that ask for one.
// One factory exists at a time. Constructed, used and destroyed on the GUI
// thread; the IFactoryCallback operations are entered on any thread.
class CFactory : public CEventHandlerEx, public IFactoryCallback {
public:
    static constexpr uint8_t kSlotCount = 20;

    CFactory(wxEvtHandler* owner, int32_t id, Platform::USB::IUSBHost& host, Platform::IPowerNotices& power);
    ~CFactory() override;
    CFactory(const CFactory&) = delete;
    CFactory& operator=(const CFactory&) = delete;

    // The factory of the process, or null.
    static CFactory* Current();

    // A stream bound to the first free device that matches the filter, else
    // an unbound one waiting for such a device; null instead of waiting when
    // passive. Every slot is searched: a gap left by a removed device must
    // not hide an instrument.
    std::unique_ptr<CStreamDuplex> CreateStream(const DeviceFilter& filter, wxEvtHandler* port, int32_t id,
                                                bool passive);
    // The device is skipped by later stream searches.
    void MarkDeviceInUse(uint8_t slot);

    CUSBMan& GetManager() { return *manager; }

    void OnDeviceAdded(uint8_t slot) override;
    void OnDeviceRemoved(uint8_t slot) override;
    void OnDeviceError(uint8_t slot, USBResult result) override;
    // Posted as EVT_USB_DEVICE_NOT_IDENTIFIED.
    void OnDeviceNotIdentified(uint8_t slot) override;
    void OnError(USBResult result) override;
    // Posted as EVT_USB_PERMISSION_DENIED with PermissionDeniedText.
    void OnPermissionDenied(const std::string& path, const std::string& node, USBResult result) override;

private:
    void PostDeviceEvent(wxEventType type, uint8_t slot, const std::string& text = {});

    std::unique_ptr<CUSBMan> manager;
};

}  // namespace Dromund::USB
