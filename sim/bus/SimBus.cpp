/*
 * Keeps the list of plugged-in devices and answers the host's listing and opening from it. Attach
 * and Detach change the list and then notify the device sink, while Suspend and Resume reach the
 * power sink. One lock guards all of this state; an opened file shares ownership of its device, so
 * the device outlives its removal from the list.
 */
#include "SimBus.h"

#include "SimDeviceFile.h"

#include <algorithm>
#include <cerrno>

namespace Sim {

std::string CSimBus::Attach(const std::string& interfaceClass, std::shared_ptr<CSimDevice> device, unsigned port)
{
    Platform::CLockGuard guard(lock);
    // Ports count as used even after a detach, since highestPort never goes down. After attaches
    // to ports 1 and 3, kUnusedPort picks 4, not 2.
    if (port == kUnusedPort)
        port = highestPort + 1;
    highestPort = std::max(highestPort, port);
    // Bus 1, the port, a new device address each time, interface 0: the
    // shape of a Linux interface path.
    std::string path = "sim-usb:1-" + std::to_string(port) + ":" + std::to_string(nextAddress++) + ":1.0";
    // The first attach to port 1 gets "sim-usb:1-1:1:1.0"; plugging in again there gives
    // "sim-usb:1-1:2:1.0", so the old path does not find the new attachment.
    devices.push_back({path, interfaceClass, std::move(device)});
    if (deviceSink && !noticesSilenced)
        deviceSink->OnDeviceChange();
    return path;
}

void CSimBus::Detach(const std::string& path)
{
    Platform::CLockGuard guard(lock);
    auto it = std::find_if(devices.begin(), devices.end(), [&](const Attached& a) { return a.path == path; });
    if (it == devices.end())
        return;
    // Open files may still hold the device, so erasing the entry alone would not make their
    // transfers fail.
    it->device->Unplug();
    devices.erase(it);
    if (deviceSink && !noticesSilenced)
        deviceSink->OnDeviceChange();
}

std::shared_ptr<CSimDevice> CSimBus::DeviceAt(const std::string& path) const
{
    Platform::CLockGuard guard(lock);
    for (const Attached& a : devices) {
        if (a.path == path)
            return a.device;
    }
    return nullptr;
}

void CSimBus::Suspend()
{
    Platform::CLockGuard guard(lock);
    if (powerSink)
        powerSink->OnSystemSuspending();
}

void CSimBus::Resume()
{
    Platform::CLockGuard guard(lock);
    if (powerSink)
        powerSink->OnSystemResumed();
}

void CSimBus::FailListing(const std::string& interfaceClass, int error)
{
    Platform::CLockGuard guard(lock);
    listingErrors[interfaceClass] = error;
}

size_t CSimBus::ListingCount() const
{
    Platform::CLockGuard guard(lock);
    return listingCount;
}

int CSimBus::ListInterfaces(const std::string& interfaceClass, std::vector<std::string>* paths)
{
    Platform::CLockGuard guard(lock);
    ++listingCount;
    paths->clear();
    // The call is counted and the output emptied before this test, so a failed listing still
    // counts and leaves no stale paths. A stored 0 means no error.
    auto error = listingErrors.find(interfaceClass);
    if (error != listingErrors.end() && error->second != 0)
        return error->second;
    for (const Attached& a : devices) {
        if (a.interfaceClass == interfaceClass)
            paths->push_back(a.path);
    }
    return 0;
}

int CSimBus::Open(const std::string& path, Platform::USB::OpenAccess access,
                  std::unique_ptr<Platform::USB::IDeviceFile>* file)
{
    // DeviceAt takes and releases the lock itself. The shared pointer keeps the device alive if
    // another thread detaches it before it is opened.
    std::shared_ptr<CSimDevice> device = DeviceAt(path);
    if (!device)
        return ENOENT;
    if (int error = device->Open())
        return error;
    *file = std::make_unique<CSimDeviceFile>(std::move(device), access);
    return 0;
}

void CSimBus::SilenceDeviceNotices(bool silenced)
{
    // Changes made while silenced are not reported later, and power notices are unaffected.
    Platform::CLockGuard guard(lock);
    noticesSilenced = silenced;
}

void CSimBus::SetDeviceNoticeSink(Platform::USB::IDeviceNoticeSink* sink)
{
    Platform::CLockGuard guard(lock);
    deviceSink = sink;
}

void CSimBus::SetPowerNoticeSink(Platform::IPowerNoticeSink* sink)
{
    Platform::CLockGuard guard(lock);
    powerSink = sink;
}

}  // namespace Sim
