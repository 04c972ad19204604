// korvel-driver-installer: installs the Korvel USB Driver package it
// carries. Run as root; prints what it does; exits 0 when the package is
// installed, 1 when it is not, 2 on a usage error.
#include "DriverPackageInstaller.h"
#include "platform/process/Caller.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

void Usage(std::FILE* to, const char* program)
{
    std::fprintf(to,
                 "usage: %s [install] [--root DIR]\n"
                 "Installs the USB access rule for the Tessaly: adds the Korvel USB Driver\n"
                 "package to the driver store (/var/lib/korvel/driver-store), its udev rules to\n"
                 "/etc/udev/rules.d unless the package installed them in /usr/lib/udev/rules.d,\n"
                 "and has udev apply them to a connected instrument. Needs root.\n"
                 "  install     what it does anyway; Tessaly OS Update names it, so that the\n"
                 "              system's policy recognises its request for the rights\n"
                 "  --root DIR  install below DIR instead of / (for tests; refused when it runs\n"
                 "              through pkexec or sudo)\n",
                 program);
}

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path root;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            Usage(stdout, argv[0]);
            return 0;
        }
        if (i == 1 && std::strcmp(argv[i], "install") == 0)
            continue;
        if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            root = argv[++i];
            continue;
        }
        Usage(stderr, argv[0]);
        return 2;
    }
    using namespace Dromund;
    // Whoever asked pkexec or sudo for the rights would choose what root
    // reads, writes and runs.
    if (!root.empty() && Platform::ActsOnSomeoneElsesBehalf()) {
        std::fprintf(stderr,
                     "korvel-driver-installer: --root is refused when the installer runs on someone else's "
                     "behalf (through pkexec or sudo, or with borrowed rights): it would let them choose what "
                     "runs as root. Nothing was installed.\n");
        return 2;
    }
    const Platform::Setup::CSystemPlaces places = Platform::Setup::CSystemPlaces::ForThisProcess(root);
    return DriverInstaller::CDriverPackageInstaller(places, stdout, stderr).Run();
}
