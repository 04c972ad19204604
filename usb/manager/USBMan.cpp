#include "usb/manager/USBMan.h"

#include "usb/identification/DeviceIdentification.h"
#include "usb/identification/SupportedDrivers.h"

namespace Dromund::USB {

namespace {

enum TimerId { ScanTimerId = 0, ResumeTimerId = 1 };

}  // namespace

CUSBMan::CUSBMan(IFactoryCallback* listener, uint8_t slotCount, Platform::USB::IUSBHost& host,
                 Platform::IPowerNotices& power)
    : factoryCallback(listener), host(host), power(power), slotCount(slotCount)
{
    Init();
}

void CUSBMan::Init()
{
    for (uint8_t i = 0; i < slotCount; ++i) {
        slots.push_back(std::make_unique<DeviceSlot>(i));
        slotEvents.push_back(std::make_unique<Platform::CEvent>(Platform::CEvent::ResetMode::Auto));
    }
    window = std::make_unique<Platform::CGuiThreadSink>(
        [this](uint32_t message, uintptr_t parameter) { OnWindowMessage(message, parameter); });
    eventListenerThread = std::thread(&CUSBMan::EventListenerThread, this);
    ioCompletionThread = std::thread(&CUSBMan::IOCompletionThread, this);
    scanTimer.SetOwner(this, ScanTimerId);
    resumeTimer.SetOwner(this, ResumeTimerId);
    Bind(wxEVT_TIMER, &CUSBMan::OnTimer, this);
    host.SetDeviceNoticeSink(this);
    power.SetPowerNoticeSink(this);
}

CUSBMan::~CUSBMan()
{
    host.SetDeviceNoticeSink(nullptr);
    power.SetPowerNoticeSink(nullptr);
    window->Close();
    listenerStopEvent.Set();
    eventListenerThread.join();
    // A packet with the stop key ends the completion thread after the
    // packets queued before it.
    completionPort.Post({kStopKey, nullptr, 0, 0});
    ioCompletionThread.join();
    scanTimer.Stop();
    resumeTimer.Stop();
    slots.clear();
}

void CUSBMan::StartScanTimer()
{
    ASSERT_OWNING_THREAD(owningThread);
    scanTimer.Stop();
    scanTimer.StartOnce(kScanDelayMs);
}

void CUSBMan::BeginResumeWindow()
{
    ASSERT_OWNING_THREAD(owningThread);
    scanMode = ScanPostResume;
    resumeTimer.StartOnce(kResumeWindowMs);
    scanTimer.Start(kResumeScanIntervalMs, wxTIMER_CONTINUOUS);
}

void CUSBMan::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == ScanTimerId) {
        Rescan();
        return;
    }
    scanMode = ScanNormal;
    StartScanTimer();
}

// Notices arrive on any thread; like the design's hidden window, the manager
// takes them on the GUI thread, in order.
void CUSBMan::OnDeviceChange()
{
    if (!deviceChangePosted.exchange(true))
        window->Post(DeviceChangeMessage, 0);
}

void CUSBMan::OnSystemSuspending()
{
    window->Post(SuspendMessage, 0);
}

void CUSBMan::OnSystemResumed()
{
    window->Post(ResumeMessage, 0);
}

void CUSBMan::OnWindowMessage(uint32_t message, uintptr_t parameter)
{
    switch (message) {
    case DeviceChangeMessage:
        // The host reports every arrival and departure by itself, so the
        // change is looked at now; only a scan already pending (after start,
        // a resume or a refused permission) is left to take it in.
        deviceChangePosted = false;
        if (!scanTimer.IsRunning())
            Rescan();
        break;
    case SuspendMessage: {
        scanTimer.Stop();
        std::vector<std::string> present;
        for (const DriverListEntry& device : BuildDeviceList())
            present.push_back(device.path);
        if (!present.empty())
            RemoveDevices(present);
        break;
    }
    case ResumeMessage:
        BeginResumeWindow();
        break;
    case kRearmReadMessage:
        RearmRead(static_cast<uint8_t>(parameter));
        break;
    default:
        break;
    }
}

std::vector<DriverListEntry> CUSBMan::BuildDeviceList()
{
    ASSERT_OWNING_THREAD(owningThread);
    std::vector<DriverListEntry> present;
    for (const SupportedDriver& driver : SupportedDrivers()) {
        std::vector<std::string> paths;
        int error = host.ListInterfaces(driver.interfaceClass.ToString(), &paths);
        if (error != 0) {
            factoryCallback->OnError({ResultEnumerationFailed, error});
            continue;
        }
        for (const std::string& path : paths)
            present.push_back({path, driver.interfaceClass});
    }
    return present;
}

void CUSBMan::Rescan()
{
    ASSERT_OWNING_THREAD(owningThread);
    std::vector<DriverListEntry> current = BuildDeviceList();
    std::vector<DriverListEntry> added;
    for (const DriverListEntry& device : current) {
        if (!knownInterfaces.Contains(device.path))
            added.push_back(device);
    }
    std::vector<std::string> vanished;
    for (uint16_t i = 0; i < knownInterfaces.Count(); ++i) {
        const std::string& path = knownInterfaces.At(i)->path;
        bool present = false;
        for (const DriverListEntry& device : current)
            present = present || device.path == path;
        if (!present)
            vanished.push_back(path);
    }
    RemoveDevices(vanished);
    ForgetPermissionRetries(current);
    for (const DriverListEntry& device : current) {
        if (reportedRefusals.count(device.path) != 0 && knownInterfaces.Contains(device.path)) {
            knownInterfaces.Remove(device.path);
            added.push_back(device);
        }
    }
    AddDevices(added);
}

void CUSBMan::ForgetPermissionRetries(const std::vector<DriverListEntry>& present)
{
    for (auto it = permissionRetries.begin(); it != permissionRetries.end();) {
        bool stillThere = false;
        for (const DriverListEntry& device : present)
            stillThere = stillThere || device.path == it->first;
        it = stillThere ? std::next(it) : permissionRetries.erase(it);
    }
    for (auto it = reportedRefusals.begin(); it != reportedRefusals.end();) {
        bool stillThere = false;
        for (const DriverListEntry& device : present)
            stillThere = stillThere || device.path == *it;
        it = stillThere ? std::next(it) : reportedRefusals.erase(it);
    }
}

int CUSBMan::FindFreeSlot() const
{
    for (const auto& slot : slots) {
        if (slot->path.empty())
            return slot->index;
    }
    return -1;
}

void CUSBMan::AddDevices(const std::vector<DriverListEntry>& devices)
{
    ASSERT_OWNING_THREAD(owningThread);
    for (const DriverListEntry& device : devices)
        AddDevice(device);
}

void CUSBMan::AddDevice(const DriverListEntry& device)
{
    knownInterfaces.Add(device.path);
    knownInterfaces.SetGuid(knownInterfaces.IndexOf(device.path), device.interfaceClass);
    int free = FindFreeSlot();
    if (free < 0) {
        withoutSlot.insert(device.path);
        return;
    }
    DeviceSlot& slot = *slots[free];
    slot.info = std::make_unique<CUSBDeviceInfo>(slot.index);
    slot.path = device.path;

    int openError = 0;
    switch (
        QueryDeviceCapabilities(host, *factoryCallback, device.path, device.interfaceClass, *slot.info, &openError)) {
    case Identified:
        reportedRefusals.erase(device.path);
        slot.hasEventChannel = slot.info->HasEventChannel();
        factoryCallback->OnDeviceAdded(slot.index);
        break;
    case IdentificationIncomplete:
        // Right after a resume a device may not answer everything yet: forget
        // it, so that the next one-second scan asks again.
        if (scanMode == ScanPostResume) {
            slot.info.reset();
            slot.path.clear();
            knownInterfaces.Remove(device.path);
        } else {
            factoryCallback->OnDeviceNotIdentified(slot.index);
        }
        break;
    case IdentificationAccessDenied:
        factoryCallback->OnDeviceError(slot.index, {ResultDeviceBusy, openError});
        break;
    case IdentificationPermissionDenied:
        RetryOrReportPermission(slot, device.path, openError);
        break;
    default:
        break;
    }
}

// The system sets a new device's permissions shortly after it appears, so a
// refusal right after an arrival is asked again at the next scans. When it
// persists, the user is told once what is wrong instead of waiting for an
// instrument that never comes; after that the path is asked again only when
// a device notice brings a scan.
void CUSBMan::RetryOrReportPermission(DeviceSlot& slot, const std::string& path, int openError)
{
    slot.info.reset();
    slot.path.clear();
    if (reportedRefusals.count(path) != 0)
        return;
    auto now = std::chrono::steady_clock::now();
    auto firstRefusal = permissionRetries.emplace(path, now).first->second;
    if (now - firstRefusal < std::chrono::milliseconds(kPermissionRetryMs)) {
        knownInterfaces.Remove(path);
        // A repeating post-resume scan asks again anyway.
        if (!scanTimer.IsRunning())
            StartScanTimer();
        return;
    }
    permissionRetries.erase(path);
    reportedRefusals.insert(path);
    factoryCallback->OnPermissionDenied(path, host.DeviceNode(path), {ResultOpenFailed, openError});
}

void CUSBMan::RemoveDevices(const std::vector<std::string>& paths)
{
    ASSERT_OWNING_THREAD(owningThread);
    for (const std::string& path : paths) {
        // A device that never got a slot is forgotten too, so that it is found
        // again when it comes back under the same path.
        knownInterfaces.Remove(path);
        withoutSlot.erase(path);
        DeviceSlot* found = nullptr;
        for (const auto& slot : slots) {
            if (!slot->path.empty() && slot->path == path)
                found = slot.get();
        }
        if (!found)
            continue;
        IStreamCallback* callback = found->shared.callback;
        if (found->open && callback)
            callback->OnClosed();
        try {
            ClosePort(found->index);
        } catch (const XUSBException&) {
            // The device is gone; whatever closing it still failed at does
            // not matter any more.
        }
        found->Reset();
        factoryCallback->OnDeviceRemoved(found->index);
    }
}

CUSBDeviceInfo* CUSBMan::GetDeviceInfo(uint8_t slot) const
{
    ASSERT_OWNING_THREAD(owningThread);
    return slot < slotCount ? slots[slot]->info.get() : nullptr;
}

bool CUSBMan::IsPortOpen(uint8_t slot) const
{
    ASSERT_OWNING_THREAD(owningThread);
    return slot < slotCount && slots[slot]->open && slots[slot]->file;
}

bool CUSBMan::HasDevice(uint8_t slot) const
{
    ASSERT_OWNING_THREAD(owningThread);
    return slot < slotCount && !slots[slot]->path.empty();
}

std::string CUSBMan::GetDevicePath(uint8_t slot) const
{
    ASSERT_OWNING_THREAD(owningThread);
    return slot < slotCount ? slots[slot]->path : std::string();
}

void CUSBMan::SetDeviceInUse(uint8_t slot, bool inUse)
{
    ASSERT_OWNING_THREAD(owningThread);
    if (CUSBDeviceInfo* info = GetDeviceInfo(slot))
        info->SetInUse(inUse);
}

uint16_t CUSBMan::GetKnownInterfaceCount() const
{
    ASSERT_OWNING_THREAD(owningThread);
    return knownInterfaces.Count();
}

size_t CUSBMan::GetDevicesWithoutSlot() const
{
    ASSERT_OWNING_THREAD(owningThread);
    return withoutSlot.size();
}

void CUSBMan::ReportDeviceError(uint8_t slot, USBResult result)
{
    ASSERT_OWNING_THREAD(owningThread);
    factoryCallback->OnDeviceError(slot, result);
}

std::string CUSBMan::ResultText(const USBResult& result)
{
    return Dromund::USB::ResultText(result);
}

}  // namespace Dromund::USB
