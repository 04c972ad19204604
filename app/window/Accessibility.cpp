#include "Accessibility.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace Accessibility {

namespace {

AtkObject* AccessibleOf(wxWindow& control)
{
    return gtk_widget_get_accessible(GTK_WIDGET(control.GetHandle()));
}

}  // namespace

void SetName(wxWindow& control, const wxString& name)
{
    atk_object_set_name(AccessibleOf(control), name.utf8_str());
}

// Screen readers present an alert when it is shown; the label is on screen
// already, so its being shown is told again.
void SetAlert(wxWindow& label, bool alert)
{
    AtkObject* accessible = AccessibleOf(label);
    atk_object_set_role(accessible, alert ? ATK_ROLE_ALERT : ATK_ROLE_LABEL);
    if (alert)
        atk_object_notify_state_change(accessible, ATK_STATE_SHOWING, TRUE);
}

}  // namespace Accessibility
