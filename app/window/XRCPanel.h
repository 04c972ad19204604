#pragma once

#include <wx/panel.h>

// The panel class the window's layout names for its root, so that the XRC
// loader can create it by name. No behaviour of its own.
class myXRCPanel : public wxPanel {
    wxDECLARE_DYNAMIC_CLASS(myXRCPanel);
    wxDECLARE_EVENT_TABLE();
};
