#include "WithoutFileOverride.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// The raw calls act on this thread alone, unlike the C library's wrappers
// of the set*id family.
bool Capabilities(bool set, __user_cap_data_struct* data)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

CWithoutFileOverride::CWithoutFileOverride()
{
    if (!Capabilities(false, saved))
        return;
    __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i)
        reduced[i] = saved[i];
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    changed = Capabilities(true, reduced);
}

CWithoutFileOverride::~CWithoutFileOverride()
{
    if (changed)
        Capabilities(true, saved);
}

}  // namespace TestSupport
