#pragma once

#include <wx/string.h>

class wxWindow;

// Shows a message dialog over parent and returns its answer as the toolkit's
// ShowModal does (wxID_YES, wxID_NO, wxID_OK, wxID_CANCEL). The toolkit's
// modal dialogs first let go of the pointer, and on a Wayland display without
// a seat there is no pointer: GTK crashes there. Such a display gets the
// toolkit's generic dialog, made modal without touching the pointer; every
// other display the native one. GUI thread only.
int ShowMessageDialog(wxWindow* parent, const wxString& message, const wxString& caption, long style);
