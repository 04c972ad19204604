#pragma once

#include <filesystem>

namespace Platform::Setup {

// Where the driver tools, the driver installer and the program find the
// system's driver state. One set of places per process, chosen once at start.
struct CSystemPlaces {
    // The installed driver packages.
    std::filesystem::path driverStore;
    // The kernel's view of the devices (bus/usb/devices under it).
    std::filesystem::path sysfs;
    // Where the driver installer writes its udev rules.
    std::filesystem::path localRules;
    // Where the distribution package puts its udev rules; read only.
    std::filesystem::path packagedRules;
    // udevadm from the system's own directories, or empty when there is
    // none to run.
    std::filesystem::path udevadm;
    // The processes (/proc), whose open files tell who holds a device.
    std::filesystem::path processes;
    // The device nodes (/dev), as those open files name them.
    std::filesystem::path deviceNodes;
    // The file the driver installer writes its steps to when it runs quietly
    // (as the packages' maintainer scripts run it).
    std::filesystem::path installerLog;

    // The system's own places; udevadm from the system's directories.
    static CSystemPlaces OfTheSystem();

    // The same places below root, for tests, and no udevadm: what runs is
    // never taken from a directory a caller named, and the system's udev
    // has nothing to do with a root of a test's own.
    static CSystemPlaces UnderRoot(const std::filesystem::path& root);

    // What this process uses: UnderRoot(root) for an explicit root (a
    // command-line option, never the environment). Without one, the
    // system's places; a process that is not root, and acts for nobody
    // else, may move the store and sysfs with $KORVEL_DRIVER_STORE and
    // $KORVEL_SYSFS_ROOT. A process running as root takes no path from its
    // environment: whoever set it may not be the one who has the rights.
    // The programs refuse an explicit root when they act on someone else's
    // behalf (ActsOnSomeoneElsesBehalf) before they get here.
    static CSystemPlaces ForThisProcess(const std::filesystem::path& root = {});
};

}  // namespace Platform::Setup
