#pragma once

#include "usb/identification/Guid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Dromund::USB {

// One device interface path the manager has seen, with the class it was
// found under.
struct DriverListEntry {
    std::string path;
    CGuid interfaceClass;
};

// The device interface paths seen and not yet seen vanish, in the order they
// arrived. Paths compare exactly (no case folding). GUI thread only.
class CUSBDeviceDriverList {
public:
    virtual ~CUSBDeviceDriverList();

    void Add(const std::string& path);
    uint16_t Count() const;
    // Null for an index past the end.
    const DriverListEntry* At(uint16_t index) const;
    // The first entry with that path; 0 when there is none, the same as the
    // first entry's index: ask only for paths known to be listed.
    uint16_t IndexOf(const std::string& path) const;
    bool Contains(const std::string& path) const;
    // Removes the first entry with that path, if any.
    void Remove(const std::string& path);
    // An index past the end reads an empty GUID and sets nothing.
    CGuid GetGuid(uint16_t index) const;
    void SetGuid(uint16_t index, const CGuid& interfaceClass);

private:
    std::vector<std::unique_ptr<DriverListEntry>> entries;
};

}  // namespace Dromund::USB
