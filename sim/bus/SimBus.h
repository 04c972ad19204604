#pragma once

#include "SimDevice.h"

#include "platform/power/PowerNotices.h"
#include "platform/threads/Mutex.h"
#include "platform/usb/USBHost.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sim {

// The simulated USB host: devices attach to a port of its bus under a
// device-interface class and detach again, each attach under a new path (as
// a re-enumerated device gets one, with a new address), and every change
// raises a device-change notice; suspend and resume raise the power notices.
// Thread-safe.
class CSimBus : public Platform::USB::IUSBHost, public Platform::IPowerNotices {
public:
    CSimBus() = default;
    CSimBus(const CSimBus&) = delete;
    CSimBus& operator=(const CSimBus&) = delete;

    // Plugs the device into port (from 1; kUnusedPort: one nothing has been
    // plugged into yet); returns its interface path.
    static constexpr unsigned kUnusedPort = 0;
    std::string Attach(const std::string& interfaceClass, std::shared_ptr<CSimDevice> device, unsigned port = 1);
    // Pulls the device of that path out; its transfers fail with ENODEV.
    void Detach(const std::string& path);
    std::shared_ptr<CSimDevice> DeviceAt(const std::string& path) const;

    // No device-change notices are raised, as on a system whose device
    // manager is not running: arrivals and departures are seen only by
    // listing.
    void SilenceDeviceNotices(bool silenced);

    void Suspend();
    void Resume();

    // Listing the class fails with this errno value (0: lists again).
    void FailListing(const std::string& interfaceClass, int error);
    // How many times a class list was asked for.
    size_t ListingCount() const;

    int ListInterfaces(const std::string& interfaceClass, std::vector<std::string>* paths) override;
    int Open(const std::string& path, Platform::USB::OpenAccess access,
             std::unique_ptr<Platform::USB::IDeviceFile>* file) override;
    void SetDeviceNoticeSink(Platform::USB::IDeviceNoticeSink* sink) override;
    void SetPowerNoticeSink(Platform::IPowerNoticeSink* sink) override;

private:
    struct Attached {
        std::string path;
        std::string interfaceClass;
        std::shared_ptr<CSimDevice> device;
    };

    void NotifyDeviceChange() REQUIRES(lock);

    mutable Platform::CMutex lock;
    std::vector<Attached> devices GUARDED_BY(lock);  // in attach order
    std::map<std::string, int> listingErrors GUARDED_BY(lock);
    unsigned nextAddress GUARDED_BY(lock) = 1;
    unsigned highestPort GUARDED_BY(lock) = 0;
    size_t listingCount GUARDED_BY(lock) = 0;
    bool noticesSilenced GUARDED_BY(lock) = false;
    // Called with `lock` held, so that clearing a sink waits for a call in
    // progress; the sinks only post and never call back into the bus.
    Platform::USB::IDeviceNoticeSink* deviceSink GUARDED_BY(lock) = nullptr;
    Platform::IPowerNoticeSink* powerSink GUARDED_BY(lock) = nullptr;
};

}  // namespace Sim
