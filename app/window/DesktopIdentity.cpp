#include "DesktopIdentity.h"

#include "session/ProgramInfo.h"

#include <gtk/gtk.h>

namespace DesktopIdentity {

void NameTheProgram()
{
    g_set_prgname(ProgramInfo::kDesktopId);
}

void ClaimWindowClass()
{
    gdk_set_program_class(ProgramInfo::kDesktopId);
}

}  // namespace DesktopIdentity
