/*
 * Compares the effective user id with 0, so a setuid-root program passes too.
 */
#include "Elevation.h"

#include <unistd.h>

namespace Platform::Setup {

bool EffectiveUserIsRoot()
{
    return ::geteuid() == 0;
}

}  // namespace Platform::Setup
