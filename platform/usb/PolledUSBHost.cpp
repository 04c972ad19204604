#include "PolledUSBHost.h"

namespace Platform::USB {

CPolledUSBHost::CPolledUSBHost(IUSBHost& host, std::vector<std::string> interfaceClasses,
                               std::chrono::milliseconds interval)
    : host(host), interfaceClasses(std::move(interfaceClasses)), interval(interval)
{
    host.SetDeviceNoticeSink(this);
    // What is there now is what the first look compares with: a device that
    // comes while the thread starts is an arrival.
    poller = std::thread(&CPolledUSBHost::Poll, this, ListAll());
}

CPolledUSBHost::~CPolledUSBHost()
{
    {
        std::lock_guard<std::mutex> guard(stopLock);
        stopping = true;
    }
    stopSignal.notify_all();
    poller.join();
    host.SetDeviceNoticeSink(nullptr);
}

int CPolledUSBHost::ListInterfaces(const std::string& interfaceClass, std::vector<std::string>* paths)
{
    return host.ListInterfaces(interfaceClass, paths);
}

int CPolledUSBHost::Open(const std::string& path, OpenAccess access, std::unique_ptr<IDeviceFile>* file)
{
    return host.Open(path, access, file);
}

void CPolledUSBHost::SetDeviceNoticeSink(IDeviceNoticeSink* newSink)
{
    CLockGuard guard(sinkLock);
    sink = newSink;
}

std::string CPolledUSBHost::DeviceNode(const std::string& path) const
{
    return host.DeviceNode(path);
}

void CPolledUSBHost::OnDeviceChange()
{
    CLockGuard guard(sinkLock);
    if (sink)
        sink->OnDeviceChange();
}

// A class that cannot be listed this time lists nothing: the manager's own
// scan reports the failure.
std::vector<std::string> CPolledUSBHost::ListAll()
{
    std::vector<std::string> all;
    for (const std::string& interfaceClass : interfaceClasses) {
        std::vector<std::string> paths;
        if (host.ListInterfaces(interfaceClass, &paths) == 0)
            all.insert(all.end(), paths.begin(), paths.end());
    }
    return all;
}

// Paths name bus, port chain and address, so a device pulled out and
// plugged in again between two looks still differs by its new address.
void CPolledUSBHost::Poll(std::vector<std::string> last)
{
    std::unique_lock<std::mutex> guard(stopLock);
    while (!stopSignal.wait_for(guard, interval, [this] { return stopping; })) {
        guard.unlock();
        std::vector<std::string> now = ListAll();
        if (now != last)
            OnDeviceChange();
        last = std::move(now);
        guard.lock();
    }
}

}  // namespace Platform::USB
