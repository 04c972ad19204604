#pragma once

#include <wx/string.h>

class wxWindow;

// What a screen reader is told about the window's controls, through GTK's
// accessibility objects (the toolkit offers no accessibility of its own on
// GTK). GUI thread only.
namespace Accessibility {

// The name a screen reader says for control instead of what it would make
// of it (nothing for a picture or a progress bar, the bare text of a label).
void SetName(wxWindow& control, const wxString& name);

// A label that now tells of a failure becomes an alert and is announced at
// once, whatever has the focus; back to a plain label when it no longer does.
void SetAlert(wxWindow& label, bool alert);

}  // namespace Accessibility
