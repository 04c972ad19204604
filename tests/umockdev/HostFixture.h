#pragma once

#include "EmulatedBus.h"
#include "ModelFunction.h"

#include "platform/usb/libusb/LibusbHost.h"
#include "sim/bus/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace UmockdevTest {

using namespace std::chrono_literals;

// Counts device-change notices; called on the libusb event thread.
class CNoticeCounter : public Platform::USB::IDeviceNoticeSink {
public:
    void OnDeviceChange() override { ++count; }
    std::atomic<int> count{0};
};

// Waits on the calling thread, polling, until `done` holds; false at the limit.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 2s);

// Plugs into `port` the scripted instrument of the simulated bus's tests,
// echoing every frame it receives back on bulk IN.
CEmulatedBus::Plugged PlugEchoingInstrument(CEmulatedBus& bus, uint8_t port,
                                            std::shared_ptr<Sim::CScriptedDevice> model = nullptr);

// An emulated bus and the libusb host in front of it. Devices plugged
// before StartHost are enumerated by libusb at start, later ones arrive
// through its hotplug thread; a host told there are no hotplug notices
// starts libusb afresh for every look instead.
class HostTest : public ::testing::Test {
protected:
    void StartHost(bool hotplugNotices = true);

    CEmulatedBus bus;  // outlives the host, whose handles are its clients
    std::unique_ptr<Platform::USB::CLibusbHost> host;
};

}  // namespace UmockdevTest
