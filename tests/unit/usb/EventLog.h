#pragma once

#include <wx/event.h>

#include <string>
#include <vector>

namespace UsbTest {

// A handler in a listener chain that records every USB and port event it
// sees as a line and passes it on (skips it): "device added 0",
// "device busy 255: TEXT", "stream opened 0", "stream error 0: 7/5",
// "read 0: 3 bytes", "written 0: 18 bytes", "port opened TEXT",
// "port closed", "port error TEXT", "access denied 0: TEXT". GUI thread.
class CEventLog : public wxEvtHandler {
public:
    CEventLog();

    bool Saw(const std::string& line) const;
    size_t Count(const std::string& line) const;

    std::vector<std::string> lines;

private:
    void Add(wxEvent& event, const std::string& line);
};

}  // namespace UsbTest
