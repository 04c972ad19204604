#pragma once

#include <wx/event.h>

#include <cstdint>
#include <string>

namespace Dromund::Port {

// What the USB port tells its owner; the event object is the port. Texts
// are UTF-8.
class CPortUSBEvent : public wxEvent {
public:
    explicit CPortUSBEvent(wxEventType type = wxEVT_NULL, const std::string& text = {});

    wxEvent* Clone() const override { return new CPortUSBEvent(*this); }

    const std::string& GetText() const { return text; }

private:
    std::string text;
};

// A port event about one device slot.
class CPortUSBEventEx : public CPortUSBEvent {
public:
    explicit CPortUSBEventEx(wxEventType type = wxEVT_NULL, const std::string& text = {}, int32_t slot = -1);

    wxEvent* Clone() const override { return new CPortUSBEventEx(*this); }

    int32_t GetSlot() const { return slot; }

private:
    int32_t slot;
};

}  // namespace Dromund::Port
