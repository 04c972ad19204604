#pragma once

#include "usb/identification/DeviceDriverList.h"
#include "usb/manager/DeviceSlot.h"
#include "usb/manager/USBResult.h"
#include "usb/port/FactoryCallback.h"
#include "usb/streams/StreamCallback.h"

#include "platform/gui/GuiThreadSink.h"
#include "platform/power/PowerNotices.h"
#include "platform/threads/CompletionQueue.h"
#include "platform/threads/ThreadRules.h"
#include "platform/usb/USBHost.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Dromund::USB {

// The one object of the process that talks to USB devices: it finds the
// instruments behind the supported driver classes, gives each a numbered
// slot, identifies it, opens it for a stream and runs its transfers on worker
// threads, telling the factory listener and the slots' stream listeners.
// Discovery, the timers and every public operation run on the GUI thread
// (the one that constructed the manager; Debug builds stop on any other);
// completions arrive on the pipe reader threads, the I/O completion thread
// and the event listener thread.
class CUSBMan : public wxEvtHandler, private Platform::USB::IDeviceNoticeSink, private Platform::IPowerNoticeSink {
public:
    static constexpr size_t kBufferSize = DeviceSlot::kBufferSize;
    static constexpr uint32_t kRearmReadMessage = 1025;
    // The first scan after start, and the scans that gather notices coming
    // while one is pending.
    static constexpr int kScanDelayMs = 250;
    static constexpr int kResumeScanIntervalMs = 1000;
    static constexpr int kResumeWindowMs = 10000;
    // How long a device whose permissions are not set yet is asked again at
    // each scan before the user is told.
    static constexpr int kPermissionRetryMs = 2000;

    enum ScanMode { ScanNormal = 0, ScanPostResume = 2 };

    CUSBMan(IFactoryCallback* listener, uint8_t slotCount, Platform::USB::IUSBHost& host,
            Platform::IPowerNotices& power);
    ~CUSBMan() override;
    CUSBMan(const CUSBMan&) = delete;
    CUSBMan& operator=(const CUSBMan&) = delete;

    // Discovery.
    void StartScanTimer();
    void Rescan();
    std::vector<DriverListEntry> BuildDeviceList();
    void AddDevices(const std::vector<DriverListEntry>& devices);
    void RemoveDevices(const std::vector<std::string>& paths);
    void BeginResumeWindow();

    // Transfers; these throw XUSBException.
    void OpenPort(uint8_t slot, IStreamCallback* callback);
    void ClosePort(uint8_t slot);
    bool ReadAsync(uint8_t slot, uint8_t* buffer, size_t length);
    int32_t WriteAsync(uint8_t slot, const uint8_t* data, size_t length, uint64_t userValue);
    size_t WriteSync(uint8_t slot, const uint8_t* data, size_t length);

    // Queries; a slot number out of range has no device.
    CUSBDeviceInfo* GetDeviceInfo(uint8_t slot) const;
    bool IsPortOpen(uint8_t slot) const;
    bool HasDevice(uint8_t slot) const;
    // The interface path of the slot's device; empty without one.
    std::string GetDevicePath(uint8_t slot) const;
    void SetDeviceInUse(uint8_t slot, bool inUse);
    uint16_t GetKnownInterfaceCount() const;
    // Devices that came while every slot was taken: known, but never asked
    // who they are and never announced. They stay so until they leave.
    size_t GetDevicesWithoutSlot() const;
    void ReportDeviceError(uint8_t slot, USBResult result);
    static std::string ResultText(const USBResult& result);

    ScanMode GetScanMode() const
    {
        ASSERT_OWNING_THREAD(owningThread);
        return scanMode;
    }

private:
    enum WindowMessage : uint32_t {
        DeviceChangeMessage = 1,
        SuspendMessage = 2,
        ResumeMessage = 3,
    };
    // Completion keys beyond any slot number, for the manager's own packets.
    static constexpr uintptr_t kStopKey = UINTPTR_MAX;
    static constexpr uintptr_t kFlushKey = UINTPTR_MAX - 1;

    void Init();
    void OnWindowMessage(uint32_t message, uintptr_t parameter);
    void OnTimer(wxTimerEvent& event);
    void OnDeviceChange() override;
    void OnSystemSuspending() override;
    void OnSystemResumed() override;
    int FindFreeSlot() const;
    void AddDevice(const DriverListEntry& device);
    void RetryOrReportPermission(DeviceSlot& slot, const std::string& path, int openError);
    void ForgetPermissionRetries(const std::vector<DriverListEntry>& present);

    // Transfers.
    DeviceSlot& SlotFor(uint8_t slot, int32_t failureCode) const;
    void SetUpWinUSB(DeviceSlot& slot);
    void SetUpLegacyEventChannel(DeviceSlot& slot);
    void StartReading(DeviceSlot& slot);
    void CancelPendingIo(uint8_t slot);
    void CancelWrite(DeviceSlot& slot);
    void FinishClosing(DeviceSlot& slot);
    void RearmRead(uint8_t slot);
    size_t WriteSyncLegacy(DeviceSlot& slot, const uint8_t* data, size_t length);
    void FlushCompletions();

    // Completions, on the worker threads.
    void PipeReaderThread(DeviceSlot& slot);
    void IOCompletionThread();
    void EventListenerThread();
    void StartInterruptReads(DeviceSlot& slot);
    void CompleteInterruptRead(DeviceSlot& slot);
    void CompleteBulkRead(DeviceSlot& slot, Platform::CTransfer& transfer, bool legacy);
    void CompleteWrite(DeviceSlot& slot, Platform::CTransfer& transfer);
    void DrainEventRecords(DeviceSlot& slot);

    Platform::COwningThread owningThread;
    IFactoryCallback* const factoryCallback;
    Platform::USB::IUSBHost& host;
    Platform::IPowerNotices& power;
    CUSBDeviceDriverList knownInterfaces;
    // The paths of known devices that got no slot.
    std::set<std::string> withoutSlot;
    Platform::CCompletionQueue completionPort;
    Platform::CTransfer flushMarker;
    wxTimer scanTimer;
    wxTimer resumeTimer;
    ScanMode scanMode = ScanNormal;
    // A device-change message is on its way to the GUI thread; notices that
    // come meanwhile are answered by the scan it starts.
    std::atomic<bool> deviceChangePosted{false};
    // Paths refused for lack of permission, with the time of the first refusal.
    std::map<std::string, std::chrono::steady_clock::time_point> permissionRetries;
    // Paths whose refusal the listener has been told of: asked again, quietly,
    // at every scan a device notice brings (the host tells when a refused
    // node's permissions change), so that access granted meanwhile is noticed
    // without a replug.
    std::set<std::string> reportedRefusals;
    const uint8_t slotCount;
    // Declared before the slots: a slot's pipe reader may still post to the
    // window while the slot is destroyed.
    std::unique_ptr<Platform::CGuiThreadSink> window;
    Platform::CEvent listenerStopEvent{Platform::CEvent::ResetMode::Manual};
    std::vector<std::unique_ptr<Platform::CEvent>> slotEvents;
    std::vector<std::unique_ptr<DeviceSlot>> slots;
    std::thread eventListenerThread;
    std::thread ioCompletionThread;
};

}  // namespace Dromund::USB
