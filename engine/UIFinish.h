#pragma once

#include <cstdint>

namespace Dromund::Protocol::UI {

// One record of the instrument's display list.
struct DisplayItem {
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
};

// How the UI client reports back to the image-transfer client (GUI thread).
class IUIFinish {
public:
    virtual void AfterUIBegin(bool error) = 0;
    virtual void AfterUIEnd(bool error) = 0;
    // The name is the interface's own, typo included: callers know it by it.
    virtual void OnInfoRecevied(bool error, uint32_t count, const DisplayItem* items) = 0;
    virtual ~IUIFinish() = default;
};

}  // namespace Dromund::Protocol::UI
