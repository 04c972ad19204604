#include "Caller.h"

#include <sys/auxv.h>
#include <unistd.h>
#include <cstdlib>
#include <initializer_list>

namespace Platform {

bool ActsOnSomeoneElsesBehalf()
{
    // The kernel sets AT_SECURE for set-user-ID, set-group-ID and file
    // capabilities; the ids cover a process that changed them itself.
    if (::getauxval(AT_SECURE) != 0 || ::getuid() != ::geteuid() || ::getgid() != ::getegid())
        return true;
    for (const char* caller : {"PKEXEC_UID", "SUDO_UID", "DOAS_USER"})
        if (std::getenv(caller) != nullptr)
            return true;
    return false;
}

bool EnvironmentIsUntrusted()
{
    return ::geteuid() == 0 || ActsOnSomeoneElsesBehalf();
}

}  // namespace Platform
