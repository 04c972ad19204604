#pragma once

#include "protocol/instrument/DeviceFilter.h"
#include "protocol/instrument/InstrumentPort.h"
#include "protocol/instrument/USBDeviceInfo.h"
#include "usb/manager/USBResult.h"
#include "usb/streams/EventHandlerEx.h"
#include "usb/streams/USBEvent.h"

#include "platform/threads/ThreadRules.h"

#include <wx/timer.h>

#include <cstdint>
#include <memory>

namespace Dromund::USB {
class CFactory;
class CStreamDuplex;
}  // namespace Dromund::USB

namespace Dromund::Port {

// The protocol core's port on USB: protocols register on it and send frames
// through its duplex stream; every bulk read becomes one received frame,
// every completed write an OnSent, and the stream's state changes become
// protocol notifications and port events for the owner. A device held by
// another program is retried once after 500 ms.
// GUI thread only (the one that created it; Debug builds stop on any other):
// its handlers run from the wx event loop.
class CPortUSB : public CEventHandlerEx, public CInstrumentPort {
public:
    static constexpr int kRetryTimerId = 22222;
    static constexpr int kRetryDelayMs = 500;

    // A passive port never waits: no unbound stream, no retry, no late
    // OnConnect.
    CPortUSB(USB::CFactory* factory, const USB::DeviceFilter& filter, wxEvtHandler* owner, bool passive);
    ~CPortUSB() override;
    CPortUSB(const CPortUSB&) = delete;
    CPortUSB& operator=(const CPortUSB&) = delete;

    // A protocol registered while the device is open hears of it at once.
    void Register(Kappel::Port::CProtocolBase* protocol) override;
    int32_t SendSync(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    int32_t Send(Kappel::Port::CProtocolBase* protocol, Kappel::CBitStreamO& out) override;
    uint32_t GetMaxMessageSize() const override { return maxMessageSize; }
    std::string GetPortErrorText(const Kappel::Port::CPortError& error) const override;

    bool IsOpen() const override;
    const USB::CUSBDeviceInfo* GetDeviceInfo() const override;

    // Disconnects the protocols and closes the device slot; the stream stays.
    void Close();
    // Drops the stream, whose threads post to this port, without telling
    // anyone: for the owner, before it destroys the port, so that no thread
    // reaches the port while it is being destroyed. Nothing works after it.
    void Shutdown();
    // Gives the current device up and looks for another; false when passive.
    virtual bool Reconnect();

private:
    void RecreateStream();
    void RefreshMaxMessageSize();
    // The stream a frame goes out through; throws a failed write when there
    // is no device to write to or the frame did not fit its buffer.
    USB::CStreamDuplex& StreamFor(const Kappel::CBitStreamO& out);
    void ReportError(const USB::USBResult& result);
    void PostPortEvent(wxEventType type, const std::string& text = {});
    void PostAccessDenied();

    void OnDeviceBusy(USB::CEvent& event);
    void OnRead(USB::CIOEvent& event);
    void OnWritten(USB::CIOEvent& event);
    void OnInterrupt(USB::CIOEvent& event);
    void OnStreamErrorEvent(USB::CResultEvent& event);
    void OnOpened(USB::CEvent& event);
    void OnStreamClosed(USB::CEvent& event);
    void Retry(wxTimerEvent& event);

    Platform::COwningThread owningThread;
    USB::CFactory* const factory;
    std::unique_ptr<USB::CStreamDuplex> stream;
    const USB::DeviceFilter filter;
    uint32_t maxMessageSize = 0;
    const bool passive;
    wxTimer retryTimer;
    int32_t busySlot = -1;
    // What a port without a stream answers: every number 0, every text empty.
    USB::CUSBDeviceInfo emptyInfo{0};
};

}  // namespace Dromund::Port
