#pragma once

#include "usb/manager/USBResult.h"

#include <wx/event.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Dromund {
class CEventHandlerEx;
}

namespace Dromund::USB {

constexpr int32_t kNoSlot = 255;

// A device or stream event of the USB layer. Posted from any thread as a
// clone; handled on the GUI thread. Texts are UTF-8.
class CEvent : public wxEvent {
public:
    explicit CEvent(wxEventType type = wxEVT_NULL, int32_t slot = kNoSlot, CEventHandlerEx* sender = nullptr);

    wxEvent* Clone() const override { return new CEvent(*this); }

    int32_t GetSlot() const { return slot; }
    void SetSlot(int32_t value) { slot = value; }
    // The stream that posted the event; null for the factory's events.
    CEventHandlerEx* GetSender() const { return sender; }
    const std::string& GetText() const { return text; }
    void SetText(const std::string& value) { text = value; }

private:
    int32_t slot;
    CEventHandlerEx* sender;
    std::string text;
};

// An event that carries the result of a USB operation.
class CResultEvent : public CEvent {
public:
    explicit CResultEvent(wxEventType type = wxEVT_NULL, int32_t slot = kNoSlot, CEventHandlerEx* sender = nullptr);

    wxEvent* Clone() const override { return new CResultEvent(*this); }

    const USBResult& GetResult() const { return result; }
    void SetResult(const USBResult& value) { result = value; }

private:
    USBResult result;
};

// A transfer's event. It owns a copy of the transferred bytes, so the
// poster's buffer may be reused as soon as the posting call returns.
class CIOEvent : public CResultEvent {
public:
    explicit CIOEvent(wxEventType type = wxEVT_NULL, int32_t slot = kNoSlot, CEventHandlerEx* sender = nullptr);

    wxEvent* Clone() const override { return new CIOEvent(*this); }

    // Null when the event carries no bytes.
    const uint8_t* GetData() const { return data.empty() ? nullptr : data.data(); }
    // Copies `count` bytes (none when data is null) and sets the length to
    // their count.
    void SetData(const uint8_t* bytes, size_t count);
    // The bytes carried, or the bytes written for a write event.
    uint64_t GetLength() const { return length; }
    void SetLength(uint64_t value) { length = value; }
    uint64_t GetUserValue() const { return userValue; }
    void SetUserValue(uint64_t value) { userValue = value; }
    int32_t GetSequence() const { return sequence; }
    void SetSequence(int32_t value) { sequence = value; }

private:
    std::vector<uint8_t> data;
    uint64_t length = 0;
    uint64_t userValue = 0;
    int32_t sequence = -1;
};

}  // namespace Dromund::USB
