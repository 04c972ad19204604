#pragma once

#include <string>
#include <vector>

namespace TestSupport {

// Whether the user was told that the instrument was lost, among the lines an
// engine's progress recorded ("message: ..."). Which text it is depends on
// what notices the loss first: the scan that finds the device gone (the
// stream has let go of its device by then, so no instrument is named), or
// the failed read of the pipe.
inline bool LossReported(const std::vector<std::string>& shown)
{
    for (const std::string& line : shown) {
        if (line == "message: ERROR: Lost contact with instrument" ||
            line == "message: ERROR: Lost contact with Tessaly." ||
            line.rfind("message: CtrlProtocol::OnError 19 (Bulk pipe read failed:", 0) == 0)
            return true;
    }
    return false;
}

}  // namespace TestSupport
