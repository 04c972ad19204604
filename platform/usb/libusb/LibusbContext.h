#pragma once

#include <atomic>
#include <memory>
#include <thread>

struct libusb_context;

namespace Platform::USB {

// A libusb context and the thread on which its transfers finish and its
// hotplug callbacks run. Starting one looks at the devices present now;
// after that only udevd's broadcasts change what it lists. Whatever was
// opened through it holds it, so it ends after the last of them, and is
// never released on its own event thread.
class CLibusbContext {
public:
    // 0 or an errno value (libusb could not start).
    static int Create(std::shared_ptr<CLibusbContext>* created);
    ~CLibusbContext();
    CLibusbContext(const CLibusbContext&) = delete;
    CLibusbContext& operator=(const CLibusbContext&) = delete;

    libusb_context* Get() const { return context; }

private:
    explicit CLibusbContext(libusb_context* context);
    void EventThread();

    libusb_context* const context;
    std::atomic<bool> stopping{false};
    std::thread eventThread;
};

}  // namespace Platform::USB
