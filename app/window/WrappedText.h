#pragma once

#include <wx/string.h>

class wxWindow;

// The height text takes in control's font when it is wrapped within width as
// GTK wraps a label: at its line breaks and at spaces. A word wider than the
// width keeps a line of its own (GTK cuts it off there). At least one line.
// GUI thread only.
int WrappedTextHeight(wxWindow& control, const wxString& text, int width);
