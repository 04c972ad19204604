/*
 * Styles one gauge through a CSS provider attached to its own GTK style context, so other widgets
 * keep their theme.
 */
#include "ProgressBarStyle.h"

#include <gtk/gtk.h>
#include <wx/gauge.h>

namespace {

// The trough takes the whole height of the layout's bar (12 px): 10 inside
// the frame.
constexpr const char* kBarStyle =
    "progressbar trough { min-height: 10px; border: 1px solid #ffffff; border-radius: 3px;"
    " background-color: #5a0b0b; background-image: none; box-shadow: none; }"
    "progressbar progress { min-height: 10px; border: none; border-radius: 2px;"
    " background-color: #ffffff; background-image: none; box-shadow: none; }";

}  // namespace

void StyleProgressBar(wxGauge& gauge)
{
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kBarStyle, -1, nullptr);
    GtkStyleContext* context = gtk_widget_get_style_context(GTK_WIDGET(gauge.GetHandle()));
    // Reaches this widget only, not children; trough and progress are parts GtkProgressBar draws
    // itself.
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The context keeps its own reference, so the style outlives this one.
    g_object_unref(provider);
}
