/*
 * Checks driver removal, installation and rescans through world.tools, and how the results of
 * single devices merge into one return code. Each test builds its own DriverToolsWorld, which
 * holds the driver store, the scripted devices and the captured log. A test stocks the store and
 * attaches devices, may script outcomes with SetOutcome, calls the tool, and then compares the
 * return code, the recorded device calls, the store and the log. Log and calls accumulate within a
 * world, so the order of steps in a test matters.
 */
#include "DriverToolsWorld.h"
#include "drivertools/DriverResults.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Dromund::DriverTools;
using Platform::Setup::CDeviceChange;

namespace {

// Compared whole with log entries, so the wording and the closing newline must stay identical to
// what the tools write.
const std::string kNotElevated =
    "Process is not elevated to administrator, which is required for this function. Aborting\n";
// The last part tells devices of one model apart: TS1 and TS2 share the hardware ID
// USB\VID_3A7E&PID_0038, whereas kOtherModel has another ID, PID_0039.
const std::wstring kInstrument = L"USB\\VID_3A7E&PID_0038\\TS1";
const std::wstring kSecondInstrument = L"USB\\VID_3A7E&PID_0038\\TS2";
const std::wstring kOtherModel = L"USB\\VID_3A7E&PID_0039\\1-2";

TEST(DriverRemoval, WithoutRightsNothingChanges)
{
    DriverToolsWorld world;
    world.elevated = false;
    // A matching package and device are present so that a removal which ignored the missing rights
    // would have something to change; in an empty world the checks below would prove nothing.
    world.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024", {"USB\\VID_3A7E&PID_0038"}));
    world.AddDevice(kInstrument, {L"USB\\VID_3A7E&PID_0038"});
    const std::string package = world.root.Write("package/korvelwinusb.inf", WinUSBInf("05/01/2025")).string();

    EXPECT_EQ(kFailure, world.tools.RemoveGeneration(WinUSBGeneration()));
    EXPECT_EQ(kFailure, world.tools.InstallDriver(Platform::Setup::ToWide(package)));
    // One line for each refused call. Comparing the whole log also shows that neither call
    // reported any other step before giving up.
    EXPECT_EQ(std::vector<std::string>(2, kNotElevated), world.lines);
    EXPECT_TRUE(world.devices.Calls().empty());
    EXPECT_TRUE(world.InStore("oem1.inf"));
    EXPECT_FALSE(world.InStore("oem2.inf"));
    EXPECT_EQ(kSuccess, world.tools.RescanPlugAndPlayDevices()) << "rescanning needs no rights";
}

TEST(DriverRemoval, RemovesEachHardwareIdOnceThenEveryPackageWithTheIdentifier)
{
    DriverToolsWorld world;
    // The IDs are listed as 0039, 0038, 0038, but the expected calls handle 0038 first and once:
    // removal sorts the hardware IDs and drops duplicates before it walks the devices.
    world.Install(
        "oem3.inf", "korvelwinusb.inf",
        WinUSBInf("04/09/2024", {"USB\\VID_3A7E&PID_0039", "USB\\VID_3A7E&PID_0038", "USB\\VID_3A7E&PID_0038"}));
    world.Install("oem4.inf", "korvelcd.inf", WinUSBInf("04/09/2024"));  // another name, same identifier
    // The last argument leaves the identifier out of the file. The original name alone is not
    // enough for removal, so this package must stay.
    world.Install("oem5.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024", {}, false));
    // Name and identifier both match here, but the store name lacks "oem", which keeps the file
    // out of the search.
    world.Install("machine.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024"));
    world.AddDevice(kInstrument, {L"USB\\VID_3A7E&PID_0038&REV_0104", L"USB\\VID_3A7E&PID_0038"});
    world.AddDevice(kOtherModel, {L"USB\\VID_3A7E&PID_0039"});
    // A device with an unrelated ID, which must not turn up among the calls.
    world.AddDevice(L"USB\\VID_1D6B&PID_0002\\usb1", {L"USB\\VID_1D6B&PID_0002"});

    EXPECT_EQ(kSuccess, world.tools.RemoveGeneration(WinUSBGeneration()));
    EXPECT_EQ((std::vector<std::wstring>{L"remove " + kInstrument, L"remove " + kOtherModel}), world.devices.Calls());
    EXPECT_FALSE(world.InStore("oem3.inf"));
    // A stored package is two files, the INF and its companion holding the original name; removal
    // has to take both.
    EXPECT_FALSE(world.InStore("oem3.inf.original-name"));
    EXPECT_FALSE(world.InStore("oem4.inf"));
    EXPECT_TRUE(world.InStore("oem5.inf"));
    EXPECT_TRUE(world.InStore("machine.inf"));
    // The order shows the phases: hardware IDs are gathered from the stored files, then devices
    // are removed ID by ID, and only then do the packages go. oem4.inf has no "Found driver
    // content" line because its original name differs, yet it is deleted, since package removal
    // goes by the identifier alone.
    const std::vector<std::string> expected = {
        "Identifier " + WinUSBGuid() + " not found in INF file oem5.inf\n",
        "Found driver content korvelwinusb.inf in path oem3.inf\n",
        "Removing devices ('USB\\VID_3A7E&PID_0038')\n",
        "USB\\VID_3A7E&PID_0038\\TS1: Success\n",
        "Removing devices ('USB\\VID_3A7E&PID_0039')\n",
        "USB\\VID_3A7E&PID_0039\\1-2: Success\n",
        "Removing 'oem3.inf' from PnP repository...\n",
        "Successfully removed driver " + world.StorePath("oem3.inf") + "\n",
        "Removing 'oem4.inf' from PnP repository...\n",
        "Successfully removed driver " + world.StorePath("oem4.inf") + "\n",
    };
    EXPECT_EQ(expected, world.lines);
}

TEST(DriverInstall, AddsThePackageAndWalksOncePerLine)
{
    DriverToolsWorld world;
    world.AddDevice(kInstrument, {L"USB\\VID_3A7E&PID_0038"});
    world.AddDevice(kOtherModel, {L"USB\\VID_3A7E&PID_0039"});
    const std::string package =
        world.root
            .Write("package/korvelwinusb.inf",
                   WinUSBInf("05/01/2025", {"USB\\VID_3A7E&PID_0038", "USB\\VID_3A7E&PID_0038"}))
            .string();

    EXPECT_EQ(kSuccess, world.tools.InstallDriver(Platform::Setup::ToWide(package)));
    // Unlike RemoveGeneration, installation keeps duplicate lines: two lines with the same ID give
    // two removal walks, followed by two property change walks. The device with PID_0039 is not in
    // the INF and is left alone.
    EXPECT_EQ((std::vector<std::wstring>{L"remove " + kInstrument, L"remove " + kInstrument, L"change " + kInstrument,
                                         L"change " + kInstrument}),
              world.devices.Calls());
    // The first package in an empty store becomes oem0.inf, and the companion file keeps the name
    // it was installed under.
    EXPECT_EQ("korvelwinusb.inf\n", world.root.Read("var/lib/korvel/driver-store/oem0.inf.original-name"));
    EXPECT_TRUE(world.Logged("AddInfPath " + package + "\n"));
    EXPECT_TRUE(world.Logged("Added oem0.inf\n"));
    // Two lines cause four walks but only two of these messages, so just one of the two passes
    // writes it.
    EXPECT_EQ(
        2, std::count(world.lines.begin(), world.lines.end(), "Checking for device with ID USB\\VID_3A7E&PID_0038\n"));
    EXPECT_EQ("Device property change triggered\n", world.lines.back());

    // Now installed, the version check sees it.
    EXPECT_EQ(kInstalledCurrent, world.tools.VersionCheck(WinUSBGeneration(), L"05/01/2025"));
}

TEST(DriverInstall, AMissingInfChangesNothing)
{
    DriverToolsWorld world;
    world.AddDevice(kInstrument, {L"USB\\VID_3A7E&PID_0038"});
    EXPECT_EQ(kFailure, world.tools.InstallDriver((world.root.Path() / "missing.inf").wstring()));
    // Error 2 is ENOENT. The second text has no closing newline here, although VersionCheck logs
    // the same words with one.
    EXPECT_EQ((std::vector<std::string>{"Invalid handle value. Error 2\n", "Unable to get device IDs from INF file"}),
              world.lines);
    EXPECT_TRUE(world.devices.Calls().empty());
    // The INF is read before anything is stored, so not even the store directory has been created.
    EXPECT_FALSE(std::filesystem::exists(world.root.Path() / "var/lib/korvel/driver-store"));
}

// Two devices answer to the same hardware ID: within one walk a result only
// grows, for removal and for the property change alike.
TEST(DeviceResults, GrowWithinOneWalk)
{
    // The fields are an error number, a reboot request and the text naming a holder; success is
    // all three empty.
    const CDeviceChange success{}, reboot{0, true, {}}, failure{EIO, false, {}};
    // Mixed results appear in both orders so that neither "first wins" nor "last wins" can pass.
    // For {reboot, success} the last result would give kSuccess, and for {success, reboot} the
    // first would, but both must give kRebootRequired. Failure outranks a reboot in the same way.
    const struct {
        CDeviceChange first, second;
        int expected;
    } cases[] = {
        {success, success, kSuccess}, {reboot, success, kRebootRequired}, {success, reboot, kRebootRequired},
        {reboot, failure, kFailure},  {failure, reboot, kFailure},
    };
    for (const auto& test : cases) {
        DriverToolsWorld world;
        world.AddDevice(kInstrument, {L"USB\\VID_3A7E&PID_0038"});
        world.AddDevice(kSecondInstrument, {L"USB\\VID_3A7E&PID_0038"});
        world.devices.SetOutcome(kInstrument, test.first);
        world.devices.SetOutcome(kSecondInstrument, test.second);
        EXPECT_EQ(test.expected, world.tools.RemoveDevices(L"USB\\VID_3A7E&PID_0038"));
        // A failure on the first device must not end the walk. The count is taken before
        // InstallDriver runs, because that adds calls of its own.
        EXPECT_EQ(2u, world.devices.Calls().size()) << "every matching device is tried";

        const std::string package =
            world.root.Write("package/korvelwinusb.inf", WinUSBInf("05/01/2025", {"USB\\VID_3A7E&PID_0038"})).string();
        EXPECT_EQ(test.expected, world.tools.InstallDriver(Platform::Setup::ToWide(package)));
    }

    DriverToolsWorld world;
    world.AddDevice(kInstrument, {L"USB\\VID_3A7E&PID_0038"});
    world.devices.SetOutcome(kInstrument, reboot);
    world.tools.RemoveDevices(L"USB\\VID_3A7E&PID_0038");
    world.tools.InstallDriver(Platform::Setup::ToWide(
        world.root.Write("package/korvelwinusb.inf", WinUSBInf("05/01/2025", {"USB\\VID_3A7E&PID_0038"})).string()));
    EXPECT_TRUE(world.Logged("USB\\VID_3A7E&PID_0038\\TS1: Reboot required\n"));
    EXPECT_TRUE(world.Logged("Device needs to be rebooted\n"));
}

// An instrument a program holds (an update running) keeps its driver: the
// package still goes on removal, and an installation says that the device
// takes it later.
TEST(DeviceResults, AHeldDeviceIsLeftAsItIsAndSaidSo)
{
    // No error and no reboot request: only the holder's text distinguishes this outcome from plain
    // success.
    const CDeviceChange held{0, false, "process 4321 (tessaly-os-upda)"};
    DriverToolsWorld removal;
    removal.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024", {"USB\\VID_3A7E&PID_0038"}));
    removal.AddDevice(kInstrument, {L"USB\\VID_3A7E&PID_0038"});
    removal.devices.SetOutcome(kInstrument, held);
    // Removal counts a held device as success, so it goes on to delete the package instead of
    // stopping as it does for a reboot request.
    EXPECT_EQ(kSuccess, removal.tools.RemoveGeneration(WinUSBGeneration()));
    EXPECT_TRUE(
        removal.Logged("USB\\VID_3A7E&PID_0038\\TS1: In use by process 4321 (tessaly-os-upda); left as it is "
                       "until it next connects\n"));
    EXPECT_FALSE(removal.InStore("oem1.inf"));

    DriverToolsWorld install;
    install.AddDevice(kInstrument, {L"USB\\VID_3A7E&PID_0038"});
    install.devices.SetOutcome(kInstrument, held);
    const std::string package =
        install.root.Write("package/korvelwinusb.inf", WinUSBInf("05/01/2025", {"USB\\VID_3A7E&PID_0038"})).string();
    // Installation turns the same outcome into kRebootRequired, even though the device did not ask
    // for a reboot, because the new driver is not in use yet.
    EXPECT_EQ(kRebootRequired, install.tools.InstallDriver(Platform::Setup::ToWide(package)));
    EXPECT_TRUE(install.InStore("oem0.inf"));
    EXPECT_EQ(
        "USB\\VID_3A7E&PID_0038\\TS1: In use by process 4321 (tessaly-os-upda); it takes the driver when it next "
        "connects\n",
        install.lines.back());
}

TEST(DeviceResults, TheRemovalFlowsKeepTheResultTheirStepsName)
{
    // A reboot request from the device walk ends the removal before the
    // packages go.
    DriverToolsWorld reboot;
    reboot.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024", {"USB\\VID_3A7E&PID_0038"}));
    reboot.AddDevice(kInstrument, {L"USB\\VID_3A7E&PID_0038"});
    reboot.devices.SetOutcome(kInstrument, {0, true, {}});
    EXPECT_EQ(kRebootRequired, reboot.tools.RemoveGeneration(WinUSBGeneration()));
    // Being the last line, this shows that no package removal was begun afterwards.
    EXPECT_EQ("Unable to remove devices\n", reboot.lines.back());
    EXPECT_TRUE(reboot.InStore("oem1.inf"));

    // Between walks the last hardware ID's walk decides.
    DriverToolsWorld lastWins;
    lastWins.Install("oem1.inf", "korvelwinusb.inf",
                     WinUSBInf("04/09/2024", {"USB\\VID_3A7E&PID_0038", "USB\\VID_3A7E&PID_0039"}));
    // Only 0038 has a device, and it fails. The walk for 0039 comes second, finds nothing and
    // succeeds, and its result replaces the failure, so RemoveGeneration returns kSuccess and
    // deletes the package. Merging by severity holds inside one walk only.
    lastWins.AddDevice(kInstrument, {L"USB\\VID_3A7E&PID_0038"});
    lastWins.devices.SetOutcome(kInstrument, {EIO, false, {}});
    EXPECT_EQ(kSuccess, lastWins.tools.RemoveGeneration(WinUSBGeneration()));
    EXPECT_TRUE(lastWins.Logged("USB\\VID_3A7E&PID_0038\\TS1: Failed\n"));
    EXPECT_FALSE(lastWins.InStore("oem1.inf"));

    // A walk that cannot list the devices fails the installation after the
    // package has been added.
    DriverToolsWorld unlisted;
    unlisted.devices.SetListError(EACCES);
    const std::string package =
        unlisted.root.Write("package/korvelwinusb.inf", WinUSBInf("05/01/2025", {"USB\\VID_3A7E&PID_0038"})).string();
    EXPECT_EQ(kFailure, unlisted.tools.InstallDriver(Platform::Setup::ToWide(package)));
    EXPECT_TRUE(unlisted.InStore("oem0.inf"));
}

TEST(DriverRemoval, PackageRemovalStopsAtTheFirstFileThatCannotGo)
{
    DriverToolsWorld world;
    // Both packages qualify for removal. oem1.inf is handled first, so oem2.inf still being there
    // at the end shows that the loop stopped.
    world.Install("oem1.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024"));
    world.Install("oem2.inf", "korvelwinusb.inf", WinUSBInf("04/09/2024"));
    // A directory where the original name belongs cannot be unlinked.
    std::filesystem::remove(world.root.Path() / "var/lib/korvel/driver-store/oem1.inf.original-name");
    // Writing a file below this path makes it a directory, which is possible only because the
    // companion file of that name was removed first.
    world.root.Write("var/lib/korvel/driver-store/oem1.inf.original-name/x", "");

    EXPECT_EQ(kFailure, world.tools.RemoveDriverPackages(WinUSBGeneration().identifier));
    // Failcode 21 is EISDIR, which Linux reports when a directory is unlinked. The message names
    // the INF although its companion caused the failure.
    EXPECT_TRUE(world.Logged("Error: Failed to remove " + world.StorePath("oem1.inf") + ". Failcode 21\n"));
    EXPECT_TRUE(world.InStore("oem2.inf"));
}

TEST(Rescan, FailsWithTwoWhenTheSystemCannotEnumerate)
{
    DriverToolsWorld world;
    EXPECT_EQ(kSuccess, world.tools.RescanPlugAndPlayDevices());
    // The nonzero result comes back as kWalkFailed rather than kFailure, so callers can tell a
    // failed rescan from other errors.
    world.devices.SetReenumerateResult(1);
    EXPECT_EQ(kWalkFailed, world.tools.RescanPlugAndPlayDevices());
    // The log is the same for success and failure; only the return code tells them apart.
    EXPECT_EQ(std::vector<std::string>(2, "Rescanning PnP devices...\n"), world.lines);
    EXPECT_EQ(2u, world.CallCount(L"reenumerate"));
}

}  // namespace
