/*
 * Checks which directories the program takes for its driver store, sysfs and udev rules. UnderRoot
 * puts them below a given directory, while ForThisProcess chooses between the fixed system paths
 * and environment variables. That choice depends on the effective user and on PKEXEC_UID or
 * SUDO_UID, so the second test expects different paths when run as root.
 */
#include "platform/process/Caller.h"
#include "platform/setup/SystemPlaces.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

using Platform::Setup::CSystemPlaces;
namespace fs = std::filesystem;

namespace {

TEST(SystemPlaces, AnExplicitRootHoldsEveryPlace)
{
    const CSystemPlaces places = CSystemPlaces::UnderRoot("/tmp/root");
    EXPECT_EQ("/tmp/root/var/lib/korvel/driver-store", places.driverStore);
    EXPECT_EQ("/tmp/root/sys", places.sysfs);
    EXPECT_EQ("/tmp/root/etc/udev/rules.d", places.localRules);
    EXPECT_EQ("/tmp/root/usr/lib/udev/rules.d", places.packagedRules);
    EXPECT_TRUE(places.udevadm.empty()) << "no udevadm below the root: no udev";
}

// Whoever set the environment of a process running as root, or of one
// started on someone else's behalf, may not be the one who has the rights, so
// such a process takes no path from it.
TEST(SystemPlaces, TheEnvironmentMovesPlacesOnlyForAUserActingForThemselves)
{
    const TestSupport::ScopedEnvironment store{"KORVEL_DRIVER_STORE", "/tmp/elsewhere/store"};
    const TestSupport::ScopedEnvironment sysfs{"KORVEL_SYSFS_ROOT", "/tmp/elsewhere/sys"};
    const CSystemPlaces places = CSystemPlaces::ForThisProcess();
    if (::geteuid() == 0) {
        // For root the two variables set above count for nothing and the fixed paths stand.
        EXPECT_EQ("/var/lib/korvel/driver-store", places.driverStore);
        EXPECT_EQ("/sys", places.sysfs);
    } else {
        EXPECT_EQ("/tmp/elsewhere/store", places.driverStore);
        EXPECT_EQ("/tmp/elsewhere/sys", places.sysfs);
    }
    EXPECT_EQ("/etc/udev/rules.d", places.localRules);
    // An explicit root beats the environment: KORVEL_DRIVER_STORE is still set here, yet the store
    // lies below /tmp/root.
    EXPECT_EQ("/tmp/root/var/lib/korvel/driver-store", CSystemPlaces::ForThisProcess("/tmp/root").driverStore);

    for (const char* caller : {"PKEXEC_UID", "SUDO_UID"}) {
        SCOPED_TRACE(caller);
        // Lives for one pass of the loop, so the two variables are tested one at a time and
        // neither is left for the last check.
        const TestSupport::ScopedEnvironment behalf{caller, "1000"};
        EXPECT_TRUE(Platform::ActsOnSomeoneElsesBehalf());
        EXPECT_EQ("/var/lib/korvel/driver-store", CSystemPlaces::ForThisProcess().driverStore);
        EXPECT_EQ("/sys", CSystemPlaces::ForThisProcess().sysfs);
    }
    EXPECT_FALSE(Platform::ActsOnSomeoneElsesBehalf()) << "a test process acts for itself";
}

}  // namespace
