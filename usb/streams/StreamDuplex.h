#pragma once

#include "protocol/instrument/DeviceFilter.h"
#include "protocol/instrument/USBDeviceInfo.h"
#include "usb/streams/EventHandlerEx.h"
#include "usb/streams/StreamCallback.h"
#include "usb/streams/USBEvent.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Dromund::USB {

class CFactory;
class CUSBMan;

// One user's channel to one device slot: binds to a device that matches its
// filter (at once, or when one arrives), opens it, and turns the manager's
// stream callbacks into events posted to its target, the port that owns it.
// Everything but the IStreamCallback operations runs on the GUI thread; those
// are entered on the manager's worker threads too and only post.
class CStreamDuplex : public CEventHandlerEx, public IStreamCallback {
public:
    // Unbound: waits for a device that matches the filter.
    CStreamDuplex(CFactory* factory, const DeviceFilter& filter, wxEvtHandler* port, int32_t id);
    // Bound to the slot, which it opens; a failed open becomes an
    // EVT_USB_STREAM_ERROR and the stream stays on that slot, not open.
    CStreamDuplex(CFactory* factory, uint8_t slot, wxEvtHandler* port, int32_t id);
    ~CStreamDuplex() override;
    CStreamDuplex(const CStreamDuplex&) = delete;
    CStreamDuplex& operator=(const CStreamDuplex&) = delete;

    // Closes the device slot; the stream stays.
    void Close();
    bool IsOpen() const;
    // Null when unbound.
    const CUSBDeviceInfo* GetDeviceInfo() const;
    uint8_t GetSlot() const { return slot; }
    const DeviceFilter& GetFilter() const { return filter; }

    // These throw XUSBException; without a device (slot 255) they fail as a
    // write (code 8) without reaching the manager.
    int32_t WriteAsync(const uint8_t* data, size_t length, uint64_t userValue);
    size_t WriteSync(const uint8_t* data, size_t length);

    // An inactive stream neither binds to arriving devices nor posts errors.
    void SetActive(bool flag) { active = flag; }

    void OnInterruptData(USBResult result, const uint8_t* data, size_t length) override;
    void OnReadData(USBResult result, const uint8_t* data, size_t length) override;
    void OnWriteDone(USBResult result, size_t bytesWritten, uint64_t userValue, int32_t sequence) override;
    void OnStreamError(USBResult result) override;
    void OnClosed() override;

private:
    void OnDeviceAddedEvent(CEvent& event);
    // Opens the bound slot; true when it opened, else the error is posted.
    bool OpenSlot();
    void PostStreamEvent(wxEventType type);
    void PostStreamError(const USBResult& result);
    void PostIOEvent(wxEventType type, const USBResult& result, const uint8_t* data, size_t length);
    void CloseSlot();
    void CheckDevice() const;

    CFactory* const factory;
    CUSBMan& manager;
    // Read by the worker threads when they post; changed on the GUI thread.
    std::atomic<uint8_t> slot{kNoSlot};
    std::atomic<bool> active{true};
    DeviceFilter filter;
};

}  // namespace Dromund::USB
