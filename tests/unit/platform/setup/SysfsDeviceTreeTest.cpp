/*
 * Points CSysfsDeviceTree at a temporary tree of ordinary files that stands in for /sys, /proc and
 * /dev. FakeSysfs lays out the devices and hands out a tree over them; tests first list the
 * devices, then pass the records to RemoveDevice or ChangeProperties. What the tree wrote to the
 * driver's bind and unbind files shows which interfaces it touched. Reenumeration is tested apart
 * from that, with small shell scripts in place of udevadm.
 */
#include "platform/setup/SysfsDeviceTree.h"
#include "platform/setup/WideText.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <functional>

using namespace Platform::Setup;
using TestSupport::TempDirectory;
namespace fs = std::filesystem;

namespace {

// A fake /sys with an instrument (serial number, bus 1 address 5, one
// interface bound to a driver, one without), a device without a serial and a
// root hub; /proc and /dev beside it.
struct FakeSysfs {
    // Must come before devices and driver, whose initializers use its path.
    TempDirectory root;
    fs::path devices = root.Path() / "bus/usb/devices";
    fs::path driver = root.Path() / "bus/usb/drivers/korvel";

    FakeSysfs()
    {
        AddDevice("1-1", "3a7e", "0038", "0104", "ff", "TS0042");
        root.Write("bus/usb/devices/1-1/busnum", "1\n");
        root.Write("bus/usb/devices/1-1/devnum", "5\n");
        AddDevice("1-2", "3a7e", "0039", "0100", "00", "");
        AddDevice("usb1", "1d6b", "0002", "0515", "09", "bad\\serial");
        // Interface directories sit beside the devices, as in sysfs, but have no idVendor; the
        // listing must not count them as devices.
        root.Write("bus/usb/devices/1-1:1.0/bInterfaceNumber", "00\n");
        root.Write("bus/usb/devices/1-1:1.1/bInterfaceNumber", "01\n");
        // Ordinary files take the place of the kernel's bind and unbind triggers, so a write stays
        // readable and an empty file means that nothing was written.
        root.Write("bus/usb/drivers/korvel/bind", "");
        root.Write("bus/usb/drivers/korvel/unbind", "");
        // This link is what makes interface 1-1:1.0 count as bound; 1-1:1.1 gets none.
        fs::create_directory_symlink(driver, devices / "1-1:1.0" / "driver");
        // An entry whose vendor ID does not parse is to be skipped without failing the whole
        // listing.
        root.Write("bus/usb/devices/junk/idVendor", "not hex\n");
    }

    void AddDevice(const std::string& name, const char* vendor, const char* product, const char* revision,
                   const char* deviceClass, const std::string& serial)
    {
        const std::string dir = "bus/usb/devices/" + name + "/";
        root.Write(dir + "idVendor", std::string(vendor) + "\n");
        root.Write(dir + "idProduct", std::string(product) + "\n");
        root.Write(dir + "bcdDevice", std::string(revision) + "\n");
        root.Write(dir + "bDeviceClass", std::string(deviceClass) + "\n");
        root.Write(dir + "bDeviceSubClass", "00\n");
        root.Write(dir + "bDeviceProtocol", "00\n");
        // A device without a serial number has no such file in sysfs at all, so an empty serial
        // writes none.
        if (!serial.empty())
            root.Write(dir + "serial", serial + "\n");
    }

    CSysfsDeviceTree Tree() const
    {
        // The empty second argument is the path of udevadm, which the tests using this tree do not
        // need.
        return CSysfsDeviceTree(root.Path(), {}, root.Path() / "proc", root.Path() / "dev");
    }

    // A process with the file `target` open as descriptor 7.
    void AddProcess(const std::string& pid, const std::string& name, const fs::path& target) const
    {
        root.Write("proc/" + pid + "/comm", name + "\n");
        fs::create_directories(root.Path() / "proc" / pid / "fd");
        // The link may dangle: neither this call nor a reading of the link needs the target to
        // exist.
        fs::create_symlink(target, root.Path() / "proc" / pid / "fd" / "7");
    }
};

TEST(SysfsDeviceTree, ListsUsbDevicesWithTheirIds)
{
    FakeSysfs sysfs;
    CSysfsDeviceTree tree = sysfs.Tree();
    std::vector<CPresentDevice> devices;
    ASSERT_EQ(0, tree.ListPresentDevices(&devices));
    // Of the entries laid out, 1-1, 1-2 and usb1 remain; the two interfaces and junk drop out. The
    // other tests rely on this order when they use index 0 for the instrument and 1 for the device
    // without a serial.
    ASSERT_EQ(3u, devices.size());

    EXPECT_EQ(L"USB\\VID_3A7E&PID_0038\\TS0042", devices[0].instanceId);
    // The more specific ID, with the revision, comes first; the compatible IDs below likewise go
    // from class, subclass and protocol down to class alone.
    EXPECT_EQ((std::vector<std::wstring>{L"USB\\VID_3A7E&PID_0038&REV_0104", L"USB\\VID_3A7E&PID_0038"}),
              devices[0].hardwareIds);
    EXPECT_EQ((std::vector<std::wstring>{L"USB\\Class_FF&SubClass_00&Prot_00", L"USB\\Class_FF&SubClass_00",
                                         L"USB\\Class_FF"}),
              devices[0].compatibleIds);
    EXPECT_EQ(L"USB", devices[0].setupClass);
    EXPECT_EQ(L"USB\\VID_3A7E&PID_0039\\1-2", devices[1].instanceId) << "no serial: the sysfs name";
    EXPECT_EQ(L"USB\\VID_1D6B&PID_0002\\usb1", devices[2].instanceId) << "a serial with a backslash is no ID part";
    // Lower case on purpose: setup class names compare without regard to case.
    EXPECT_TRUE(tree.HasSetupClass(L"usb"));
    EXPECT_FALSE(tree.HasSetupClass(L"Media"));
}

TEST(SysfsDeviceTree, RemovalUnbindsAndBindsEveryBoundInterface)
{
    FakeSysfs sysfs;
    sysfs.AddProcess("4000", "bash", "/dev/pts/0");
    CSysfsDeviceTree tree = sysfs.Tree();
    std::vector<CPresentDevice> devices;
    ASSERT_EQ(0, tree.ListPresentDevices(&devices));

    const CDeviceChange removed = tree.RemoveDevice(devices[0]);
    EXPECT_EQ(0, removed.error);
    EXPECT_FALSE(removed.needsReboot);
    EXPECT_EQ("", removed.heldBy) << "a process with other files open holds nothing";
    // The interface's name is written, not the device's name 1-1; the unbound 1-1:1.1 must not
    // appear.
    EXPECT_EQ("1-1:1.0", sysfs.root.Read("bus/usb/drivers/korvel/unbind"));
    EXPECT_EQ("1-1:1.0", sysfs.root.Read("bus/usb/drivers/korvel/bind"));
    EXPECT_EQ(0, tree.ChangeProperties(devices[1]).error) << "nothing bound: nothing to do";
    EXPECT_EQ("1-1:1.0", sysfs.root.Read("bus/usb/drivers/korvel/bind"));

    // With bind gone, the tree has to report ENOENT and not create an ordinary file of that name.
    fs::remove(sysfs.driver / "bind");
    EXPECT_EQ(ENOENT, tree.ChangeProperties(devices[0]).error);
}

// Taking a device from its driver while a program uses it (an update in
// progress) would cut that program off.
TEST(SysfsDeviceTree, ADeviceAProgramHoldsIsLeftAlone)
{
    struct Case {
        const char* name;
        std::function<void(const FakeSysfs&)> hold;
        const char* heldBy;
    };
    const Case cases[] = {
        {"its node is open",
         [](const FakeSysfs& sysfs) {
             // Bus 1 and device 5 give the node 001/005, each number padded to three digits. The
             // node itself is never created, so the match rests on the link's path. The process
             // name stops mid-word because the kernel keeps at most 15 characters in comm.
             sysfs.AddProcess("4321", "tessaly-os-upda", sysfs.root.Path() / "dev/bus/usb/001/005");
         },
         "process 4321 (tessaly-os-upda)"},
        {"an interface is claimed through usbfs",
         [](const FakeSysfs& sysfs) {
             // Binding to the driver named usbfs marks a claim by a program; the owner is not
             // known from this, so the expected text names the interface instead of a process.
             fs::create_directory_symlink(sysfs.root.Path() / "bus/usb/drivers/usbfs",
                                          sysfs.devices / "1-1:1.1" / "driver");
         },
         "a program that claimed its interface 1-1:1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSysfs sysfs;
        c.hold(sysfs);
        CSysfsDeviceTree tree = sysfs.Tree();
        std::vector<CPresentDevice> devices;
        ASSERT_EQ(0, tree.ListPresentDevices(&devices));
        // A held device is not an error: error stays 0 and heldBy carries the reason, so callers
        // must look at both before taking the change as done.
        for (const CDeviceChange& change : {tree.ChangeProperties(devices[0]), tree.RemoveDevice(devices[0])}) {
            EXPECT_EQ(0, change.error);
            EXPECT_EQ(c.heldBy, change.heldBy);
        }
        EXPECT_EQ("", sysfs.root.Read("bus/usb/drivers/korvel/unbind")) << "no interface was touched";
        EXPECT_EQ("", tree.ChangeProperties(devices[1]).heldBy) << "another device is not held";
    }
}

TEST(SysfsDeviceTree, ReenumerationRunsUdevadmTriggerForUsb)
{
    TempDirectory root;
    const fs::path calls = root.Path() / "calls";
    // Makes an executable that appends its arguments to the calls file and exits with the given
    // status.
    const auto script = [&](const char* name, int status) {
        const fs::path path =
            root.Write(name, "#!/bin/sh\necho \"$@\" >> " + calls.string() + "\nexit " + std::to_string(status) + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    };
    const auto tree = [&](const fs::path& udevadm) { return CSysfsDeviceTree(root.Path(), udevadm, {}, {}); };
    EXPECT_EQ(0, tree(script("udevadm", 0)).Reenumerate());
    // Read before the failing script runs, since that one would append a second line to the same
    // file.
    EXPECT_EQ("trigger --subsystem-match=usb --action=add\n", root.Read("calls"));
    // Covers a program that exits with status 3; the next line covers one that cannot be started.
    // Both must give a nonzero result.
    EXPECT_NE(0, tree(script("failing", 3)).Reenumerate());
    EXPECT_NE(0, tree(root.Path() / "missing").Reenumerate());
    EXPECT_EQ(0, tree({}).Reenumerate()) << "no udev: nothing to trigger";
}

TEST(SysfsDeviceTree, NoUsbBusMeansNoDevices)
{
    TempDirectory root;
    CSysfsDeviceTree tree(root.Path(), {}, root.Path() / "proc", root.Path() / "dev");
    // Starts with one stale record to show that the list is emptied even when there is no bus
    // directory to read.
    std::vector<CPresentDevice> devices{CPresentDevice{}};
    EXPECT_EQ(0, tree.ListPresentDevices(&devices));
    EXPECT_TRUE(devices.empty());
}

}  // namespace
