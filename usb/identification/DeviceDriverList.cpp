/*
 * Keeps the known device paths in a vector in order of arrival, searched linearly by path and
 * addressed by position. Positions hold only until the next Remove: with A, B and C listed,
 * removing A moves B from index 1 to 0.
 */
#include "usb/identification/DeviceDriverList.h"

#include <algorithm>

namespace Dromund::USB {

CUSBDeviceDriverList::~CUSBDeviceDriverList() = default;

void CUSBDeviceDriverList::Add(const std::string& path)
{
    // Each entry has its own allocation, so a pointer from At survives growth of the vector and
    // ends with the entry's removal. Duplicates are not filtered, and the class stays all zero
    // until SetGuid.
    auto entry = std::make_unique<DriverListEntry>();
    entry->path = path;
    entries.push_back(std::move(entry));
}

uint16_t CUSBDeviceDriverList::Count() const
{
    return static_cast<uint16_t>(entries.size());
}

const DriverListEntry* CUSBDeviceDriverList::At(uint16_t index) const
{
    return index < entries.size() ? entries[index].get() : nullptr;
}

uint16_t CUSBDeviceDriverList::IndexOf(const std::string& path) const
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->path == path)
            return static_cast<uint16_t>(i);
    }
    return 0;
}

bool CUSBDeviceDriverList::Contains(const std::string& path) const
{
    return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry->path == path; });
}

void CUSBDeviceDriverList::Remove(const std::string& path)
{
    auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry->path == path; });
    if (found != entries.end())
        entries.erase(found);
}

CGuid CUSBDeviceDriverList::GetGuid(uint16_t index) const
{
    return index < entries.size() ? entries[index]->interfaceClass : CGuid{};
}

void CUSBDeviceDriverList::SetGuid(uint16_t index, const CGuid& interfaceClass)
{
    if (index < entries.size())
        entries[index]->interfaceClass = interfaceClass;
}

}  // namespace Dromund::USB
