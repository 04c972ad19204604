#pragma once

#include "platform/setup/DeviceTree.h"

#include <functional>
#include <string>
#include <vector>

namespace Dromund::DriverTools {

// Case-insensitive. Without `wildcard` the pattern must equal the ID; with it
// the ID starts with the part before the first "*", holds each further part
// between stars after the previous one, in order, and ends with the part
// after the last "*".
bool MatchesDeviceId(std::wstring_view id, std::wstring_view pattern, bool wildcard);

// Called for each matching device with the device set, the device and its
// index in the set; 0 goes on, anything else ends the walk with that result.
using DeviceCallback = std::function<int(const std::vector<Platform::Setup::CPresentDevice>& set,
                                         const Platform::Setup::CPresentDevice& device, size_t index)>;

// Walks the present devices that match `patterns`:
//   "=Class"   (first only) only devices of that setup class
//   "*"        (first, or after the class) all devices
//   "@pattern" match against the instance ID
//   "'text"    literal text: a "*" in it is no wildcard
//   anything else: match against hardware and compatible IDs
// 0, 2 when the devices cannot be listed, or the first nonzero callback result.
int ForEachMatchingDevice(Platform::Setup::IDeviceTree& devices, const std::vector<std::wstring>& patterns,
                          const DeviceCallback& callback);

}  // namespace Dromund::DriverTools
