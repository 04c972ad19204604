// The whole-update scenarios through libusb on an emulated device, and what
// only a real system does: refuse a device for lack of permission.
#include "EmulatedLibusbBackend.h"
#include "HostFixture.h"

#include "tests/integration/WholeUpdateScenarios.h"
#include "tests/support/WithoutFileOverride.h"

using namespace UmockdevTest;

INSTANTIATE_TYPED_TEST_SUITE_P(EmulatedLibusb, WholeUpdate, CEmulatedLibusbBackend);

namespace {

class UpdateOnLibusb : public WholeUpdate<CEmulatedLibusbBackend> {};

// Reported once, naming the device node and the path; access granted later
// (udev applying a rule installed meanwhile) is noticed without a replug.
TEST_F(UpdateOnLibusb, APermissionReportedOnceToTheOwnerIsNoticedWhenItComesLater)
{
    Start("", false);
    TestSupport::CWithoutFileOverride asAUser;
    CEmulatedBus& bus = Instrument().Bus();
    CEmulatedBus::Plugged device = PlugEchoingInstrument(bus, 3);
    bus.DenyPermission(device, true);
    const auto plugged = std::chrono::steady_clock::now();
    const std::string reported = "permission denied: Unable to open device: Permission denied: " + device.devnode +
                                 " (" + device.InterfacePath() + ")";
    ASSERT_TRUE(WaitForOwner(reported));
    EXPECT_GE(std::chrono::steady_clock::now() - plugged, std::chrono::milliseconds(1900)) << "asked again first";
    TestSupport::RunEventLoopFor(std::chrono::milliseconds(800));
    EXPECT_EQ(1u, owner.Count(reported));
    EXPECT_FALSE(Port().IsOpen());

    bus.DenyPermission(device, false);
    EXPECT_TRUE(TestSupport::RunEventLoopUntil([&] { return Port().IsOpen(); }, kWaitLimit));
    EXPECT_EQ(1u, owner.Count(reported));
}

}  // namespace
