#include "LabelLayout.h"

#include <gtk/gtk.h>
#include <wx/stattext.h>

namespace LabelLayout {

// The toolkit holds the label to the size it last gave it, which GTK counts
// as needed: it is let go for the question, or a label could never shrink.
int HeightForWidth(wxStaticText& label, int width)
{
    GtkWidget* widget = GTK_WIDGET(label.GetHandle());
    int requestedWidth = -1;
    int requestedHeight = -1;
    gtk_widget_get_size_request(widget, &requestedWidth, &requestedHeight);
    gtk_widget_set_size_request(widget, -1, -1);
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_height_for_width(widget, width, &minimum, &natural);
    gtk_widget_set_size_request(widget, requestedWidth, requestedHeight);
    return natural;
}

void ShowAsSelectablePath(wxStaticText& label)
{
    GtkLabel* widget = GTK_LABEL(label.GetHandle());
    gtk_label_set_line_wrap_mode(widget, PANGO_WRAP_WORD_CHAR);
    gtk_label_set_selectable(widget, TRUE);
}

}  // namespace LabelLayout
