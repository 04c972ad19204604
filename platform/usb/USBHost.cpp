/*
 * Sorts errno values of a refused open into device busy and missing permission.
 */
#include "USBHost.h"

#include <cerrno>

namespace Platform::USB {

bool IsAccessDenied(int error)
{
    return error == EBUSY;
}

bool IsPermissionDenied(int error)
{
    return error == EACCES || error == EPERM;
}

}  // namespace Platform::USB
