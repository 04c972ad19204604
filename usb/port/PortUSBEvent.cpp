/*
 * Builds the port's events with the id left at wxID_ANY, because PostEvent stamps the sender's id
 * later.
 */
#include "usb/port/PortUSBEvent.h"

namespace Dromund::Port {

CPortUSBEvent::CPortUSBEvent(wxEventType type, const std::string& text) : wxEvent(wxID_ANY, type), text(text) {}

CPortUSBEventEx::CPortUSBEventEx(wxEventType type, const std::string& text, int32_t slot)
    : CPortUSBEvent(type, text), slot(slot)
{
}

}  // namespace Dromund::Port
