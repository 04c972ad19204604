// korvel-driver-installer: installs the Korvel USB Driver package it
// carries, or removes it again. Run as root; prints what it does, or with
// --quiet one line and the rest into its log; exits 0 when the package is
// installed (removed), 1 when it is not, 2 on a usage error.
#include "DriverPackageInstaller.h"
#include "platform/process/Caller.h"
#include "platform/setup/FileBytes.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

using Dromund::DriverInstaller::CDriverPackageInstaller;

void Usage(std::FILE* to, const char* program)
{
    std::fprintf(to,
                 "usage: %s [install | remove] [--quiet] [--root DIR]\n"
                 "Installs the USB access rule for the Tessaly: adds the Korvel USB Driver\n"
                 "package to the driver store (/var/lib/korvel/driver-store), its udev rules to\n"
                 "/etc/udev/rules.d unless the package installed them in /usr/lib/udev/rules.d,\n"
                 "and has udev apply them to a connected instrument. Needs root.\n"
                 "  install     what it does anyway; Tessaly OS Update names it, so that the\n"
                 "              system's policy recognises its request for the rights\n"
                 "  remove      takes the package out of the driver store again, with the\n"
                 "              rules it wrote to /etc/udev/rules.d\n"
                 "  --quiet     prints one line, what was done or what failed, and appends\n"
                 "              every step to /var/log/korvel/driver-installer.log (as the\n"
                 "              packages' maintainer scripts run it)\n"
                 "  --root DIR  install below DIR instead of / (for tests; refused when it runs\n"
                 "              through pkexec or sudo)\n",
                 program);
}

// The log is a system place like the driver store: the directory is made as
// root's (0755) and the file is never reached through a link.
int OpenLog(const std::filesystem::path& path, std::string* problem)
{
    int error = Platform::Setup::MakeDirectories(path.parent_path(), 0755);
    if (error == 0) {
        const int log = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0640);
        if (log >= 0)
            return log;
        error = errno;
    }
    *problem = "cannot write " + path.string() + ": " + std::strerror(error);
    return -1;
}

// Every step, and whatever the programs it starts (udevadm) print, goes to
// the log: the process's own standard output and error point there while the
// installer runs. The terminal gets one line at the end.
int RunQuietly(const Platform::Setup::CSystemPlaces& places, CDriverPackageInstaller::Action action)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const int terminalOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    const int terminalErr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    std::string problem;
    int log = OpenLog(places.installerLog, &problem);
    if (log < 0)
        log = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ::close(log);

    char stamp[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S %z", &local);
    std::printf("== %s korvel-driver-installer %s\n", stamp,
                action == CDriverPackageInstaller::Action::Install ? "install" : "remove");
    CDriverPackageInstaller installer(places, stdout, stderr);
    const int code = installer.Run(action);
    std::fflush(stdout);
    std::fflush(stderr);

    ::dup2(terminalOut, STDOUT_FILENO);
    ::dup2(terminalErr, STDERR_FILENO);
    ::close(terminalOut);
    ::close(terminalErr);
    const std::string where = problem.empty() ? "log: " + places.installerLog.string() : "no log: " + problem;
    std::fprintf(code == 0 ? stdout : stderr, "korvel-driver-installer: %s (%s)\n", installer.Outcome().c_str(),
                 where.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path root;
    CDriverPackageInstaller::Action action = CDriverPackageInstaller::Action::Install;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            Usage(stdout, argv[0]);
            return 0;
        }
        if (i == 1 && std::strcmp(argv[i], "install") == 0)
            continue;
        if (i == 1 && std::strcmp(argv[i], "remove") == 0) {
            action = CDriverPackageInstaller::Action::Remove;
            continue;
        }
        if (std::strcmp(argv[i], "--quiet") == 0 && !quiet) {
            quiet = true;
            continue;
        }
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
    if (quiet)
        return RunQuietly(places, action);
    return CDriverPackageInstaller(places, stdout, stderr).Run(action);
}
