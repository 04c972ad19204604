#pragma once

#include "SimInstruments.h"

#include "usb/manager/USBMan.h"

#include "tests/support/WxEventLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace UsbTest {

using namespace std::chrono_literals;

// A manager with 20 slots on a simulated bus, its factory listener recorded.
class ManagerTest : public ::testing::Test {
protected:
    ManagerTest()
    {
        TestSupport::StartWx();
        manager = std::make_unique<Dromund::USB::CUSBMan>(&factory, 20, bus, bus);
    }

    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 2s)
    {
        return TestSupport::RunEventLoopUntil(done, limit);
    }

    // Scans now instead of waiting for the scan timer.
    void Scan() { manager->Rescan(); }

    Sim::CSimBus bus;
    CFactoryLog factory;
    std::unique_ptr<Dromund::USB::CUSBMan> manager;
};

}  // namespace UsbTest
