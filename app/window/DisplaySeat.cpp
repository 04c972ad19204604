/*
 * Asks GDK for the default display's seat; no display gives false.
 */
#include "DisplaySeat.h"

#include <gdk/gdk.h>

bool DisplayHasSeat()
{
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && gdk_display_get_default_seat(display) != nullptr;
}
