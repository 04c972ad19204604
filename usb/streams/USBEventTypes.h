#pragma once

#include "usb/port/PortUSBEvent.h"
#include "usb/streams/USBEvent.h"

#include <wx/event.h>

// The custom event types of the USB layer; wx numbers them at start-up.

// The factory's device events.
wxDECLARE_EVENT(EVT_USB_DEVICE_ADDED, Dromund::USB::CEvent);
wxDECLARE_EVENT(EVT_USB_DEVICE_REMOVED, Dromund::USB::CEvent);
wxDECLARE_EVENT(EVT_USB_DEVICE_BUSY, Dromund::USB::CEvent);
wxDECLARE_EVENT(EVT_USB_DEVICE_ERROR, Dromund::USB::CEvent);
// A device that answered identification only in part: kept, never added.
wxDECLARE_EVENT(EVT_USB_DEVICE_NOT_IDENTIFIED, Dromund::USB::CEvent);
// The user may not open an instrument; the text names it.
wxDECLARE_EVENT(EVT_USB_PERMISSION_DENIED, Dromund::USB::CEvent);

// A stream's events, sent to the port that owns it.
wxDECLARE_EVENT(EVT_USB_STREAM_OPENED, Dromund::USB::CEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_CLOSED, Dromund::USB::CEvent);
wxDECLARE_EVENT(EVT_USB_STREAM_ERROR, Dromund::USB::CResultEvent);
wxDECLARE_EVENT(EVT_USB_READ, Dromund::USB::CIOEvent);
wxDECLARE_EVENT(EVT_USB_INTERRUPT, Dromund::USB::CIOEvent);
wxDECLARE_EVENT(EVT_USB_WRITTEN, Dromund::USB::CIOEvent);

// The port's events, sent to its owner.
wxDECLARE_EVENT(EVT_PORT_OPENED, Dromund::Port::CPortUSBEvent);
wxDECLARE_EVENT(EVT_PORT_CLOSED, Dromund::Port::CPortUSBEvent);
wxDECLARE_EVENT(EVT_PORT_ERROR, Dromund::Port::CPortUSBEvent);
wxDECLARE_EVENT(EVT_PORT_ACCESS_DENIED, Dromund::Port::CPortUSBEventEx);
