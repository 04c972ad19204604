#include "Elevation.h"

#include <sys/auxv.h>
#include <unistd.h>
#include <cstdlib>
#include <initializer_list>

namespace Platform::Setup {

bool EffectiveUserIsRoot()
{
    return ::geteuid() == 0;
}

bool ActsOnSomeoneElsesBehalf()
{
    // The kernel sets AT_SECURE for set-user-ID, set-group-ID and file
    // capabilities; the ids cover a process that changed them itself.
    if (::getauxval(AT_SECURE) != 0 || ::getuid() != ::geteuid() || ::getgid() != ::getegid())
        return true;
    for (const char* caller : {"PKEXEC_UID", "SUDO_UID"})
        if (std::getenv(caller) != nullptr)
            return true;
    return false;
}

}  // namespace Platform::Setup
