/*
 * Turns USB and port events into short text lines that a test can wait for and compare. The
 * constructor binds a lambda to every event type it records; the lambda builds the line and hands
 * it to Add, which stores it and lets the event travel on. Saw and Count then search the stored
 * lines for an exact match, so a test has to spell out the whole line, slot and error numbers
 * included.
 */
#include "EventLog.h"

#include "usb/streams/USBEventTypes.h"

#include <algorithm>

namespace UsbTest {

using namespace Dromund::USB;
using Dromund::Port::CPortUSBEvent;
using Dromund::Port::CPortUSBEventEx;

namespace {

std::string Slot(const CEvent& event)
{
    return std::to_string(event.GetSlot());
}

// The result code comes first, then the system error: {7, 5} becomes "7/5".
std::string Result(const USBResult& result)
{
    return std::to_string(result.code) + "/" + std::to_string(result.systemError);
}

}  // namespace

CEventLog::CEventLog()
{
    Bind(EVT_USB_DEVICE_ADDED, [this](CEvent& e) { Add(e, "device added " + Slot(e)); });
    Bind(EVT_USB_DEVICE_REMOVED, [this](CEvent& e) { Add(e, "device removed " + Slot(e)); });
    Bind(EVT_USB_DEVICE_BUSY, [this](CEvent& e) { Add(e, "device busy " + Slot(e) + ": " + e.GetText()); });
    Bind(EVT_USB_DEVICE_ERROR, [this](CEvent& e) { Add(e, "device error " + Slot(e) + ": " + e.GetText()); });
    Bind(EVT_USB_DEVICE_NOT_IDENTIFIED, [this](CEvent& e) { Add(e, "device not identified " + Slot(e)); });
    Bind(EVT_USB_PERMISSION_DENIED, [this](CEvent& e) { Add(e, "permission denied: " + e.GetText()); });
    Bind(EVT_USB_STREAM_OPENED, [this](CEvent& e) { Add(e, "stream opened " + Slot(e)); });
    Bind(EVT_USB_STREAM_CLOSED, [this](CEvent& e) { Add(e, "stream closed " + Slot(e)); });
    Bind(EVT_USB_STREAM_ERROR,
         [this](CResultEvent& e) { Add(e, "stream error " + Slot(e) + ": " + Result(e.GetResult())); });
    Bind(EVT_USB_READ,
         [this](CIOEvent& e) { Add(e, "read " + Slot(e) + ": " + std::to_string(e.GetLength()) + " bytes"); });
    Bind(EVT_USB_INTERRUPT,
         [this](CIOEvent& e) { Add(e, "interrupt " + Slot(e) + ": " + std::to_string(e.GetLength()) + " bytes"); });
    Bind(EVT_USB_WRITTEN,
         [this](CIOEvent& e) { Add(e, "written " + Slot(e) + ": " + std::to_string(e.GetLength()) + " bytes"); });
    Bind(EVT_PORT_OPENED, [this](CPortUSBEvent& e) { Add(e, "port opened " + e.GetText()); });
    Bind(EVT_PORT_CLOSED, [this](CPortUSBEvent& e) { Add(e, "port closed"); });
    Bind(EVT_PORT_ERROR, [this](CPortUSBEvent& e) { Add(e, "port error " + e.GetText()); });
    Bind(EVT_PORT_ACCESS_DENIED,
         [this](CPortUSBEventEx& e) { Add(e, "access denied " + std::to_string(e.GetSlot()) + ": " + e.GetText()); });
}

// Without Skip, wxWidgets would take the event as handled and end the chain here, so the handlers
// behind this log would not see it.
void CEventLog::Add(wxEvent& event, const std::string& line)
{
    lines.push_back(line);
    event.Skip();
}

bool CEventLog::Saw(const std::string& line) const
{
    return Count(line) > 0;
}

// Repeated lines are kept and counted, which lets a test prove that something was reported exactly
// once.
size_t CEventLog::Count(const std::string& line) const
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace UsbTest
