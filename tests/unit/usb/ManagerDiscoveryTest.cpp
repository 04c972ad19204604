/*
 * Checks how CUSBMan finds devices on a simulated bus, gives them slots and reports them to its
 * factory listener. Scans are started in three ways: directly through Rescan, by a notice from the
 * bus, or by the manager's own timers, and the last two need the event loop to run. The tests
 * compare the complete list of recorded lines, so an extra or missing report fails them as well as
 * a wrong one. Suspend, resume and refused permissions are played through in real time.
 */
#include "ManagerFixture.h"

#include "usb/identification/SupportedDrivers.h"

#include "platform/usb/PolledUSBHost.h"
#include "platform/usb/SetupPacket.h"
#include "tests/support/ThreadRuleDeath.h"

#include <cerrno>

using namespace Dromund::USB;
using namespace UsbTest;
using Lines = std::vector<std::string>;

namespace {

// With slots 0 and 1 taken and 0 freed again, the new arrival gets 0 and not 2. The known count is
// back at 2 because the removed interface was forgotten.
TEST_F(ManagerTest, DevicesTakeTheLowestFreeSlotAndComeBackIntoIt)
{
    PluggedDevice first = PlugWinUSB(bus);
    PluggedDevice second = PlugWinUSB(bus);
    Scan();
    EXPECT_EQ(Lines({"added 0", "added 1"}), factory.Lines());
    EXPECT_EQ(56, manager->GetDeviceInfo(1)->GetProductId());

    bus.Detach(first.path);
    Scan();
    PluggedDevice replugged = PlugWinUSB(bus);
    Scan();
    EXPECT_EQ(Lines({"added 0", "added 1", "removed 0", "added 0"}), factory.Lines());
    EXPECT_TRUE(manager->HasDevice(0));
    EXPECT_FALSE(manager->HasDevice(2));
    EXPECT_EQ(2, manager->GetKnownInterfaceCount());
}

// Slots run from 0 to 19. The known count includes the interface that got no slot, so later scans
// do not take it for a new arrival; its departure is not reported, as nobody was told of it.
TEST_F(ManagerTest, A21stDeviceIsKnownButGetsNoSlot)
{
    std::vector<PluggedDevice> devices;
    for (int i = 0; i < 21; ++i)
        devices.push_back(PlugWinUSB(bus));
    Scan();
    EXPECT_EQ(20u, factory.Lines().size());
    EXPECT_EQ("added 19", factory.Lines().back());
    EXPECT_EQ(21, manager->GetKnownInterfaceCount());
    EXPECT_EQ(nullptr, manager->GetDeviceInfo(20));

    // Gone, it is forgotten, so it is found again when it returns.
    bus.Detach(devices.back().path);
    Scan();
    EXPECT_EQ(20, manager->GetKnownInterfaceCount());
    EXPECT_EQ(20u, factory.Lines().size());
}

TEST_F(ManagerTest, ANoticeIsScannedAtOnceAndNoticesMeanwhileShareItsScan)
{
    // A scan lists the bus once for each supported driver class, so the growth of this count
    // divided by the number of classes gives the number of scans.
    size_t listingsBefore = bus.ListingCount();
    auto plugged = std::chrono::steady_clock::now();
    // Both devices are plugged before the event loop runs again, so the second notice arrives
    // while the first is still waiting to be handled.
    PlugWinUSB(bus);
    PlugWinUSB(bus);
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 2; }));
    EXPECT_LT(std::chrono::steady_clock::now() - plugged, 200ms) << "no scan delay";
    EXPECT_EQ(SupportedDrivers().size(), bus.ListingCount() - listingsBefore) << "one scan for both notices";
    EXPECT_EQ(Lines({"added 0", "added 1"}), factory.Lines());

    PluggedDevice third = PlugWinUSB(bus);
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 3; }));
    bus.Detach(third.path);
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 4; }));
    EXPECT_EQ(Lines({"added 0", "added 1", "added 2", "removed 2"}), factory.Lines());
}

// The pending timer will find the device anyway. The lower limit of 200 ms shows that the notice
// did not bring the scan forward, and the listing count that it did not add a second one.
TEST_F(ManagerTest, ANoticeWhileADelayedScanIsPendingIsLeftToIt)
{
    manager->StartScanTimer();
    size_t listingsBefore = bus.ListingCount();
    auto plugged = std::chrono::steady_clock::now();
    PlugWinUSB(bus);
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - plugged, 200ms);
    EXPECT_EQ(SupportedDrivers().size(), bus.ListingCount() - listingsBefore) << "exactly one scan";
}

TEST_F(ManagerTest, AFailingClassIsReportedAndTheOthersAreStillScanned)
{
    bus.FailListing(WinUSBInterfaceClass().ToString(), EIO);
    PlugLegacy(bus, 3, MakeLegacyInstrument());
    Scan();
    EXPECT_EQ(Lines({"error 16/" + std::to_string(EIO), "added 0"}), factory.Lines());
}

// The error line takes the place of "added 0". The slot is occupied all the same, which is why the
// next device becomes number 1.
TEST_F(ManagerTest, ADeviceHeldByAnotherProgramIsReportedBusyAndKeepsItsSlot)
{
    PluggedDevice held = PlugWinUSB(bus);
    std::unique_ptr<Platform::USB::IDeviceFile> otherProgram;
    ASSERT_EQ(0, bus.Open(held.path, Platform::USB::OpenAccess::ReadWrite, &otherProgram));
    Scan();
    EXPECT_EQ(Lines({"device error 0: 2/" + std::to_string(EBUSY)}), factory.Lines());
    EXPECT_TRUE(manager->HasDevice(0));

    PlugWinUSB(bus);
    Scan();
    EXPECT_EQ("added 1", factory.Lines().back());
}

TEST_F(ManagerTest, APermissionRefusedRightAfterArrivalIsAskedAgainUntilItPasses)
{
    PluggedDevice device = PlugWinUSB(bus);
    device.device->SetOpenError(EACCES);
    Scan();
    EXPECT_FALSE(manager->HasDevice(0));
    // Several retries fall into this time and are all refused, and none of them may reach the
    // listener. The device also takes no slot while its permission is still open.
    TestSupport::RunEventLoopFor(600ms);
    EXPECT_TRUE(factory.Lines().empty());

    device.device->SetOpenError(0);
    ASSERT_TRUE(WaitFor([&] { return !factory.Lines().empty(); }, 1s));
    EXPECT_EQ(Lines({"added 0"}), factory.Lines());
}

TEST_F(ManagerTest, APermissionThatNeverComesIsReportedOnceAndNotAskedAgain)
{
    PluggedDevice device = PlugWinUSB(bus);
    device.device->SetOpenError(EACCES);
    auto start = std::chrono::steady_clock::now();
    Scan();
    ASSERT_TRUE(WaitFor([&] { return !factory.Lines().empty(); }, 3s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms) << "retried for about two seconds first";
    EXPECT_EQ(Lines({"error 1/" + std::to_string(EACCES)}), factory.Lines());
    EXPECT_EQ("Unable to open device: Permission denied", CUSBMan::ResultText({1, EACCES}));

    // Counting starts after the retries have ended. The 600 ms of event loop must add no listing,
    // so the one Scan below accounts for the whole difference.
    size_t listings = bus.ListingCount();
    TestSupport::RunEventLoopFor(600ms);
    Scan();
    EXPECT_EQ(1u, factory.Lines().size());
    EXPECT_EQ(listings + SupportedDrivers().size(), bus.ListingCount()) << "no scans of its own any more";

    // Plugged in again, it is a new device and gets its own chance.
    bus.Detach(device.path);
    device.device->SetOpenError(0);
    PlugWinUSB(bus);
    Scan();
    EXPECT_EQ("added 0", factory.Lines().back());
}

// The failing request 8 supplies the buffer size, so the identification ends incomplete. The
// device keeps slot 0 and stays known, which is why the second scan does not ask or report it
// again.
TEST_F(ManagerTest, AnIncompleteAnswerStaysUnannouncedInNormalModeAndIsToldOnce)
{
    auto model = MakeInstrument();
    model->FailRequest(Platform::USB::kRequestTypeVendorToDevice, 8);
    PlugWinUSB(bus, model);
    Scan();
    Scan();
    EXPECT_EQ(Lines({"not identified 0"}), factory.Lines());
    EXPECT_TRUE(manager->HasDevice(0));
    EXPECT_EQ(1, manager->GetKnownInterfaceCount());
}

// Without a device manager the system tells of no arrival: the manager that
// waits for notices never sees the instrument, while the host that looks
// every interval brings the same arrival and departure as a notice would.
TEST_F(ManagerTest, WithoutNoticesOnlyAHostThatLooksBringsArrivalsAndDepartures)
{
    bus.SilenceDeviceNotices(true);
    Scan();
    PlugWinUSB(bus);
    TestSupport::RunEventLoopFor(300ms);
    EXPECT_TRUE(factory.Lines().empty()) << "nobody told the manager";

    // The first manager has to go before the second starts, since both would report to the same
    // log and clearing it would not keep their lines apart.
    manager.reset();
    factory.Clear();
    // Declared before the manager that uses it, so it is destroyed after it. It looks at the bus
    // every 50 ms.
    Platform::USB::CPolledUSBHost polled(bus, {WinUSBInterfaceClass().ToString()}, 50ms);
    CUSBMan looking(&factory, 20, polled, bus);
    looking.Rescan();
    ASSERT_EQ(Lines({"added 0"}), factory.Lines());
    PluggedDevice second = PlugWinUSB(bus);
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 2; })) << "arrival";
    bus.Detach(second.path);
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 3; })) << "departure";
    EXPECT_EQ(Lines({"added 0", "added 1", "removed 1"}), factory.Lines());
}

// In contrast to normal mode, the incomplete device is forgotten: no slot, no known interface, no
// report. That makes it new to the next scan, which can then identify it. A device may need some
// time after a resume before it answers.
TEST_F(ManagerTest, AfterAResumeAnIncompleteAnswerIsTriedAgainAtTheNextScan)
{
    auto model = MakeInstrument();
    model->FailRequest(Platform::USB::kRequestTypeVendorToDevice, 8);
    bus.Resume();
    ASSERT_TRUE(WaitFor([&] { return manager->GetScanMode() == CUSBMan::ScanPostResume; }));
    PlugWinUSB(bus, model);
    // Requests go out in the order 4, 8, so two of them mean that the failing one has been asked.
    ASSERT_TRUE(WaitFor([&] { return model->VendorRequestsAsked().size() >= 2; }));
    EXPECT_FALSE(manager->HasDevice(0));
    EXPECT_EQ(0, manager->GetKnownInterfaceCount());

    model->ClearFailures();
    ASSERT_TRUE(WaitFor([&] { return !factory.Lines().empty(); }, 2500ms));
    EXPECT_EQ(Lines({"added 0"}), factory.Lines());
}

// The removals are reported in slot order and the open stream is closed once, which also closes
// the device file. The known count must drop to 0, or the scan after the resume would take both
// devices for old ones and announce nothing.
TEST_F(ManagerTest, SuspendRemovesEveryDeviceAndResumeFindsThemAgain)
{
    PluggedDevice winusb = PlugWinUSB(bus);
    PluggedDevice legacy = PlugLegacy(bus, 4, MakeLegacyInstrument());
    Scan();
    CStreamLog stream;
    manager->OpenPort(0, &stream);

    bus.Suspend();
    // The line counts are cumulative: two arrivals and two removals make 4, and the two arrivals
    // after the resume make 6.
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 4; }));
    EXPECT_EQ(Lines({"added 0", "added 1", "removed 0", "removed 1"}), factory.Lines());
    EXPECT_EQ(1, stream.ClosedCount());
    EXPECT_FALSE(winusb.device->IsOpen());
    EXPECT_EQ(0, manager->GetKnownInterfaceCount());

    bus.Resume();
    ASSERT_TRUE(WaitFor([&] { return factory.Lines().size() == 6; }, 1500ms));
    EXPECT_EQ("added 0", factory.Lines()[4]);
    EXPECT_EQ("added 1", factory.Lines()[5]);
    EXPECT_EQ(CUSBMan::ScanPostResume, manager->GetScanMode());
}

}  // namespace

// The death check looks for the name of the operation in the message, so renaming Rescan means
// changing the text here too.
TEST_F(ManagerTest, AnOperationFromAnotherThreadStopsTheProgramInDebugBuilds)
{
    if (!Platform::kThreadRulesChecked)
        GTEST_SKIP() << "release builds do not check the thread rules";
    TestSupport::ExpectStopsOnAnotherThread([this] { Scan(); }, "CUSBMan::Rescan");
}
