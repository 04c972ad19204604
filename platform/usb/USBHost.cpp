#include "USBHost.h"

#include <cerrno>

namespace Platform::USB {

bool IsAccessDenied(int error)
{
    return error == EACCES || error == EBUSY;
}

}  // namespace Platform::USB
