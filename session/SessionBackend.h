#pragma once

#include "platform/power/PowerNotices.h"
#include "platform/usb/USBHost.h"

#include <functional>
#include <string>

// What an update session reaches the instrument through: a USB host and the
// system's power notices. The program's is CUSBBackend (the computer's USB or
// the simulated bus); tests put buses of their own behind the session.
// Made before the session's factory and destroyed after it. GUI thread only.
class ISessionBackend {
public:
    using WarningSink = std::function<void(const std::string& text)>;

    virtual Platform::USB::IUSBHost& Host() = 0;
    // The system's sleep and wake-up.
    virtual Platform::IPowerNotices& Power() = 0;
    // Why the computer's USB cannot be reached; empty when it can.
    virtual std::string StartError() const { return {}; }
    // Why the host hears of no device plugged in or pulled out and looks
    // every second instead; empty when it hears of them.
    virtual std::string HotplugWarning() const { return {}; }
    // Where the power notices say that they cannot be had; set before Power()
    // is first called. Called on their own thread.
    virtual void SetPowerWarningSink(WarningSink) {}
    virtual ~ISessionBackend() = default;
};
