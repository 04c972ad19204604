#pragma once

#include <wx/event.h>

// The custom event types of the USB transport, created once at program start
// by the event system. The factory and the port post them to their owner (the
// update window, or the terminal front end) through the wx event queue, so
// they arrive on the GUI thread; the text of each is in GetString().

namespace Dromund::USB {

// A failure of the USB layer that is not tied to the port's device; the text
// says what failed.
wxDECLARE_EVENT(EVT_USB_DEVICE_ERROR, wxCommandEvent);

}  // namespace Dromund::USB

namespace Dromund::Port {

// The instrument is held by another program, still after the port's retry.
// Text "Access denied".
wxDECLARE_EVENT(EVT_PORT_ACCESS_DENIED, wxCommandEvent);

}  // namespace Dromund::Port
