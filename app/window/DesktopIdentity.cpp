#include "DesktopIdentity.h"

#include "session/ProgramInfo.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace DesktopIdentity {

void NameTheProgram()
{
    g_set_prgname(ProgramInfo::kDesktopId);
}

// GTK calls this way of setting the class pointless, as it gives every
// window the program's name anyway; the toolkit, though, replaces the class
// with the display name ("Tessaly OS Update") for every window it makes.
void ClaimWindowClass(wxTopLevelWindow& window)
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(GTK_WINDOW(window.GetHandle()), ProgramInfo::kDesktopId, ProgramInfo::kDesktopId);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace DesktopIdentity
