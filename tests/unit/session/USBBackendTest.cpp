/*
 * Runs the USB backend with simulated instruments and checks them from two sides. The first test
 * looks at the simulated instruments directly and compares their settings and serial numbers with
 * separately parsed texts. The second puts a USB factory on the backend's host and power objects
 * and lets the wx event loop run until its manager has found the whole bus.
 */
#include "session/USBBackend.h"
#include "tests/support/SimSettingsText.h"
#include "tests/support/WxEventLoop.h"
#include "usb/port/Factory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

// What --simulate makes: instrument K carries serial number TSY-0245-000K
// and exactly the settings given for every instrument and for it alone.
TEST(USBBackend, EachSimulatedInstrumentGetsItsOwnSettingsAndSerialNumber)
{
    TestSupport::StartWx();
    struct Case {
        std::string text;
        std::vector<std::string> expected;  // one-instrument texts, instrument 1 first
    };
    // A fault with "@K" goes to instrument K alone, one without it to every instrument. In the
    // last case reboot-ms=0 holds for instruments 1 and 2, while instrument 3 gets 100 from its
    // own entry.
    const Case cases[] = {
        {"", {""}},
        {"busy@1,instruments=2", {"busy", ""}},
        {"instruments=3,unplug=40@2,os-version=109.400@3,reboot-ms=0,reboot-ms=100@3",
         {"reboot-ms=0", "reboot-ms=0,unplug=40", "reboot-ms=100,os-version=109.400"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Sim::SimBusSettingsResult parsed = Sim::ParseSimBusSettings(c.text, Sim::SimSettings::Realistic());
        ASSERT_TRUE(parsed.ok) << parsed.error;
        TransportOptions options;
        options.simulation = parsed.bus;
        CUSBBackend backend(options);
        for (size_t number = 1; number <= c.expected.size(); ++number) {
            SCOPED_TRACE("instrument " + std::to_string(number));
            // Parsed over the same Realistic() base as the bus, so a difference can only come from
            // the fault text.
            const Sim::SimSettingsResult expected =
                Sim::ParseSimSettings(c.expected[number - 1], Sim::SimSettings::Realistic());
            ASSERT_TRUE(expected.ok) << expected.error;
            Sim::CSimUSBInstrument* instrument = backend.SimulatedInstrument(number);
            ASSERT_NE(nullptr, instrument);
            std::string settings;
            std::string serialNumber;
            // Both values are copied out inside the callback, so nothing refers to the inspected
            // instrument afterwards.
            instrument->Inspect([&](const Sim::CSimInstrument& inspected) {
                settings = TestSupport::SimSettingsText(inspected.Settings());
                serialNumber = inspected.Identity().serialNumber;
            });
            EXPECT_EQ(TestSupport::SimSettingsText(expected.settings), settings);
            EXPECT_EQ("TSY-0245-000" + std::to_string(number), serialNumber);
        }
        // Numbers start at 1; 0 and one past the last give null.
        EXPECT_EQ(nullptr, backend.SimulatedInstrument(0));
        EXPECT_EQ(nullptr, backend.SimulatedInstrument(c.expected.size() + 1));
    }
}

}  // namespace

// As many instruments as the program's USB factory has device slots: every
// one is found, each on a port of its own (instrument K on port K).
TEST(USBBackend, EveryInstrumentOfTheLargestBusIsFoundOnItsOwnPort)
{
    TestSupport::StartWx();
    const uint32_t count = Dromund::USB::CFactory::kSlotCount;
    const Sim::SimBusSettingsResult parsed = Sim::ParseSimBusSettings("instruments=" + std::to_string(count));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    TransportOptions options;
    options.simulation = parsed.bus;
    CUSBBackend backend(options);
    wxEvtHandler owner;
    // Declared after the backend whose host and power objects it uses, so it is destroyed first.
    Dromund::USB::CFactory factory(&owner, -1, backend.Host(), backend.Power());
    backend.PlugInNow();
    Dromund::USB::CUSBMan& manager = factory.GetManager();
    std::map<std::string, std::string> pathBySerial;
    ASSERT_TRUE(TestSupport::RunEventLoopUntil(
        [&] {
            // The condition is tried repeatedly, so each try starts from an empty map. Two slots
            // with the same serial number would share one entry, keep the size below count and let
            // the wait time out.
            pathBySerial.clear();
            for (uint8_t slot = 0; slot < Dromund::USB::CFactory::kSlotCount; ++slot)
                if (const Dromund::USB::CUSBDeviceInfo* info = manager.GetDeviceInfo(slot);
                    info && manager.HasDevice(slot))
                    pathBySerial[info->GetSerialNumber()] = manager.GetDevicePath(slot);
            return pathBySerial.size() == count;
        },
        std::chrono::seconds(10)))
        << pathBySerial.size() << " of " << count << " found";
    for (uint32_t number = 1; number <= count; ++number) {
        const std::string serial = Sim::SimIdentity::Numbered(number).serialNumber;
        // rfind from position 0 tests for a prefix. The closing colon matters: without it port 1
        // would also match port 10. A serial number that was not found has an empty path and
        // fails.
        EXPECT_EQ(0u, pathBySerial[serial].rfind("sim-usb:1-" + std::to_string(number) + ":", 0))
            << serial << " at " << pathBySerial[serial];
    }
}
