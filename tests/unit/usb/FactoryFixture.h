#pragma once

#include "EventLog.h"
#include "SimInstruments.h"

#include "usb/port/Factory.h"
#include "usb/streams/StreamDuplex.h"

#include "tests/support/WxEventLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace UsbTest {

using namespace std::chrono_literals;

// A factory on a simulated bus whose chain ends at a recorded owner; a
// recorded stand-in for a port sits in the chain in front of the owner.
class FactoryTest : public ::testing::Test {
protected:
    FactoryTest()
    {
        TestSupport::StartWx();
        factory = std::make_unique<Dromund::USB::CFactory>(&owner, -1, bus, bus);
        factory->AddListener(&port);
    }
    ~FactoryTest() override
    {
        factory->RemoveListener(&port);
        // Whatever is still queued to the logs goes with them.
        factory.reset();
    }

    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s)
    {
        return TestSupport::RunEventLoopUntil(done, limit);
    }
    bool WaitForOwner(const std::string& line)
    {
        return WaitFor([&] { return owner.Saw(line); });
    }
    bool WaitForPort(const std::string& line)
    {
        return WaitFor([&] { return port.Saw(line); });
    }

    // Scans now instead of waiting for the scan timer.
    void Scan() { factory->GetManager().Rescan(); }
    PluggedDevice PlugAndScan(std::shared_ptr<Sim::CScriptedDevice> model = MakeInstrument())
    {
        PluggedDevice plugged = PlugWinUSB(bus, std::move(model));
        Scan();
        return plugged;
    }

    static Dromund::USB::DeviceFilter Filter(int32_t productId)
    {
        Dromund::USB::DeviceFilter filter;
        filter.productIds = {productId};
        filter.interfaceFunction = 0;
        return filter;
    }

    Sim::CSimBus bus;
    CEventLog owner;
    CEventLog port;
    std::unique_ptr<Dromund::USB::CFactory> factory;
};

}  // namespace UsbTest
