#pragma once

#include "USBHost.h"

#include "platform/threads/Mutex.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Platform::USB {

// A host whose system sends no notices of devices plugged in or pulled out
// (no device manager running: a container, a minimal system), made to tell
// them all the same: it lists the given interface classes every interval on
// a thread of its own and tells the sink when the list differs from the last
// one, so the manager's scan finds what came and what went as after a
// notice. Everything else goes to the host behind it, whose own notices
// (a refused node's permissions changing) still reach the sink.
// Thread-safe; the sink is called on the polling thread or the host's.
class CPolledUSBHost : public IUSBHost, private IDeviceNoticeSink {
public:
    static constexpr std::chrono::milliseconds kInterval{1000};

    CPolledUSBHost(IUSBHost& host, std::vector<std::string> interfaceClasses,
                   std::chrono::milliseconds interval = kInterval);
    ~CPolledUSBHost() override;
    CPolledUSBHost(const CPolledUSBHost&) = delete;
    CPolledUSBHost& operator=(const CPolledUSBHost&) = delete;

    int ListInterfaces(const std::string& interfaceClass, std::vector<std::string>* paths) override;
    int Open(const std::string& path, OpenAccess access, std::unique_ptr<IDeviceFile>* file) override;
    void SetDeviceNoticeSink(IDeviceNoticeSink* sink) override;
    std::string DeviceNode(const std::string& path) const override;

private:
    void OnDeviceChange() override;
    std::vector<std::string> ListAll();
    void Poll(std::vector<std::string> last);

    IUSBHost& host;
    const std::vector<std::string> interfaceClasses;
    const std::chrono::milliseconds interval;

    CMutex sinkLock;
    IDeviceNoticeSink* sink GUARDED_BY(sinkLock) = nullptr;

    std::mutex stopLock;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::thread poller;
};

}  // namespace Platform::USB
