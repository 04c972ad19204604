/*
 * Runs updates through the port, factory and engine code without hardware, by turning the event
 * loop until a state or a log line appears. Start builds the chain from the instrument up, handing
 * each layer the one it works on, and the helpers that ask the engine need it to have run. Two
 * records tell what happened: progress takes what the engine says, owner what the factory and the
 * port report.
 */
#pragma once

#include "engine/UpdateEngine.h"
#include "sim/bus/SimBus.h"
#include "sim/usb/SimUSBInstrument.h"
#include "usb/Factory.h"
#include "usb/PortUSB.h"

#include "tests/support/WxEventLoop.h"
#include "tests/unit/engine/EngineFixture.h"
#include "tests/unit/usb/EventLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

// The whole program below the window: the simulated instrument on the
// simulated bus, the factory with its manager, the port with its stream and
// the update engine on that port, created and destroyed in the window's order.
class UsbUpdateTest : public testing::Test {
protected:
    static constexpr std::chrono::milliseconds kWaitLimit{15000};
    static constexpr const char* kSuccess = "message: Update completed successfully.";

    void TearDown() override
    {
        // From the top down, because the engine was given the port and the port the factory. After
        // a Start that failed early the empty pointers are simply reset again.
        engine.reset();
        port.reset();
        factory.reset();
        instrument.reset();
    }

    // Builds the world with the instrument's settings; plugged in unless
    // told otherwise.
    void Start(const std::string& settingsText = "", bool plugIn = true)
    {
        TestSupport::StartWx();
        const Sim::SimSettingsResult parsed = Sim::ParseSimSettings(settingsText);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        instrument = std::make_unique<Sim::CSimUSBInstrument>(bus, parsed.settings);
        factory = std::make_unique<Dromund::USB::CFactory>(&owner, -1, bus, bus);
        Dromund::USB::DeviceFilter filter;
        filter.productIds = {Sim::SimIdentity().productId};
        filter.interfaceFunction = 0;
        port = std::make_unique<Dromund::Port::CPortUSB>(factory.get(), filter, &owner, false);
        engine = std::make_unique<CUpdateEngine>(&progress, port.get());
        ASSERT_TRUE(engine->ValidateImage(image.data(), static_cast<uint32_t>(image.size())));
        if (plugIn) {
            // Plugged in last, so that the factory, port and engine are all there when the
            // instrument arrives.
            instrument->PlugIn();
            ASSERT_TRUE(WaitForIdleAndEnabled()) << "the version chain did not end: " << progress.Last();
        }
    }

    bool WaitForIdleAndEnabled()
    {
        // Idle alone is not enough, since the engine is also idle with no instrument connected.
        return TestSupport::RunEventLoopUntil(
            [this] { return engine->GetState() == CUpdateEngine::Idle && progress.enabled; }, kWaitLimit);
    }
    bool WaitFor(const std::string& entry)
    {
        return TestSupport::RunEventLoopUntil([&] { return progress.Saw(entry); }, kWaitLimit);
    }
    bool WaitForState(int state)
    {
        // A log entry stays once written, but a state is seen only if it still holds when the loop
        // checks.
        return TestSupport::RunEventLoopUntil([&] { return engine->GetState() == state; }, kWaitLimit);
    }
    bool WaitForOwner(const std::string& line)
    {
        return TestSupport::RunEventLoopUntil([&] { return owner.Saw(line); }, kWaitLimit);
    }
    bool StartUpdate() { return engine->StartUpdate(image.data(), static_cast<uint32_t>(image.size())); }

    std::vector<uint8_t> image = EngineTest::MakeImage(108, 362, 200000);
    // The bus and both records stand before the pointers, so they are destroyed after the objects
    // that use them.
    Sim::CSimBus bus;
    UsbTest::CEventLog owner;
    RecordedProgress progress;
    std::unique_ptr<Sim::CSimUSBInstrument> instrument;
    std::unique_ptr<Dromund::USB::CFactory> factory;
    std::unique_ptr<Dromund::Port::CPortUSB> port;
    std::unique_ptr<CUpdateEngine> engine;
};
