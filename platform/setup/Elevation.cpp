#include "Elevation.h"

#include <unistd.h>

namespace Dromund::Setup {

bool EffectiveUserIsRoot()
{
    return ::geteuid() == 0;
}

}  // namespace Dromund::Setup
