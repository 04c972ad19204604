/*
 * Builds the events by passing type, slot and sender up to the base class, and fills the byte
 * payload that clones duplicate.
 */
#include "usb/streams/USBEvent.h"

namespace Dromund::USB {

CEvent::CEvent(wxEventType type, int32_t slot, CEventHandlerEx* sender)
    : wxEvent(wxID_ANY, type), slot(slot), sender(sender)
{
}

CResultEvent::CResultEvent(wxEventType type, int32_t slot, CEventHandlerEx* sender) : CEvent(type, slot, sender) {}

CIOEvent::CIOEvent(wxEventType type, int32_t slot, CEventHandlerEx* sender) : CResultEvent(type, slot, sender) {}

void CIOEvent::SetData(const uint8_t* bytes, size_t count)
{
    if (bytes == nullptr || count == 0) {
        // Length is zeroed too, so a caller reporting a count without bytes must call SetLength
        // after SetData, not before.
        data.clear();
        length = 0;
        return;
    }
    data.assign(bytes, bytes + count);
    length = count;
}

}  // namespace Dromund::USB
