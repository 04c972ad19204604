/*
 * Holds the one definition of each event type the header declares.
 */
#include "USBEventTypes.h"

namespace Dromund::USB {

wxDEFINE_EVENT(EVT_USB_DEVICE_ERROR, wxCommandEvent);

}  // namespace Dromund::USB

namespace Dromund::Port {

wxDEFINE_EVENT(EVT_PORT_ACCESS_DENIED, wxCommandEvent);

}  // namespace Dromund::Port
