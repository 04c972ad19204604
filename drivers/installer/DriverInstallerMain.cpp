// korvel-driver-installer: installs the Korvel USB Driver package it
// carries. Run as root; prints what it does; exits 0 when the package is
// installed, 1 when it is not.
#include "DriverPackageInstaller.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        std::fprintf(help ? stdout : stderr,
                     "usage: %s\n"
                     "Installs the Korvel USB Driver: adds its package to the driver store\n"
                     "($KORVEL_DRIVER_STORE), its udev rules to /etc/udev/rules.d\n"
                     "($KORVEL_UDEV_RULES_DIR) and has udev apply them. Needs root.\n",
                     argv[0]);
        return help ? 0 : 2;
    }
    using namespace Dromund::DriverInstaller;
    return CDriverPackageInstaller(InstallerPlaces::FromEnvironment(), stdout, stderr).Run();
}
