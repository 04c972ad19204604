/*
 * Selects present devices by setup class, instance ID, hardware ID or compatible ID and hands them
 * one at a time to a callback. ForEachMatchingDevice takes the class and all-devices prefixes off
 * the pattern list, has Classify turn the rest into DevicePattern records, then lists the devices
 * and narrows them to a working set. A device from that set reaches the callback when one record
 * matches it, or when no records were left. The string comparison sits in MatchesDeviceId, which
 * needs a star in the pattern whenever its wildcard flag is set; Classify sets the flag on that
 * condition.
 */
#include "DeviceMatching.h"

#include "DriverResults.h"
#include "platform/setup/WideText.h"

#include <algorithm>

namespace Dromund::DriverTools {

namespace {

struct DevicePattern {
    std::wstring text;
    bool instanceId = false;
    bool wildcard = false;
};

std::wstring Folded(std::wstring_view text)
{
    std::wstring folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), Platform::Setup::FoldCase);
    return folded;
}

DevicePattern Classify(std::wstring_view text)
{
    DevicePattern pattern;
    // The "@" comes off before the quote is looked for, so "@'AB*" ends up with instanceId true,
    // wildcard false and the text "AB*", star included.
    if (!text.empty() && text.front() == L'@') {
        pattern.instanceId = true;
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == L'\'')
        text.remove_prefix(1);
    else
        pattern.wildcard = text.find(L'*') != std::wstring_view::npos;
    pattern.text = text;
    return pattern;
}

bool Matches(const Platform::Setup::CPresentDevice& device, const DevicePattern& pattern)
{
    if (pattern.instanceId)
        return MatchesDeviceId(device.instanceId, pattern.text, pattern.wildcard);
    auto matches = [&](const std::wstring& id) { return MatchesDeviceId(id, pattern.text, pattern.wildcard); };
    return std::any_of(device.hardwareIds.begin(), device.hardwareIds.end(), matches) ||
           std::any_of(device.compatibleIds.begin(), device.compatibleIds.end(), matches);
}

}  // namespace

bool MatchesDeviceId(std::wstring_view id, std::wstring_view pattern, bool wildcard)
{
    if (!wildcard)
        return Platform::Setup::EqualsIgnoringCase(id, pattern);
    const std::wstring foldedId = Folded(id);
    const std::wstring foldedPattern = Folded(pattern);
    const size_t firstStar = foldedPattern.find(L'*');
    const size_t lastStar = foldedPattern.rfind(L'*');
    const std::wstring_view head = std::wstring_view(foldedPattern).substr(0, firstStar);
    const std::wstring_view tail = std::wstring_view(foldedPattern).substr(lastStar + 1);
    // The length test has to come first: it keeps head and tail from claiming the same characters
    // and the subtractions from wrapping. For "AB*BC" and the ID "ABC", 3 is less than 2 + 2, so
    // there is no match.
    if (foldedId.size() < head.size() + tail.size() || foldedId.compare(0, head.size(), head) != 0 ||
        foldedId.compare(foldedId.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    // The middle parts must fit between the head and the tail.
    const std::wstring_view body =
        std::wstring_view(foldedId).substr(head.size(), foldedId.size() - head.size() - tail.size());
    size_t position = 0;
    size_t partStart = firstStar + 1;
    // With "A*B*C" the stars are at 1 and 3: the one pass looks for "B", then partStart becomes 4
    // and the loop ends. A single star gives no pass at all. Taking the earliest hit leaves the
    // most room for later parts.
    while (partStart <= lastStar) {
        const size_t partEnd = foldedPattern.find(L'*', partStart);
        const std::wstring_view part = std::wstring_view(foldedPattern).substr(partStart, partEnd - partStart);
        const size_t found = body.find(part, position);
        if (found == std::wstring_view::npos)
            return false;
        position = found + part.size();
        partStart = partEnd + 1;
    }
    return true;
}

int ForEachMatchingDevice(Platform::Setup::IDeviceTree& devices, const std::vector<std::wstring>& patterns,
                          const DeviceCallback& callback)
{
    size_t next = 0;
    std::wstring setupClass;
    // A lone "=" names no class and is classified as an ordinary pattern further down.
    if (!patterns.empty() && patterns.front().size() > 1 && patterns.front().front() == L'=') {
        setupClass = patterns.front().substr(1);
        if (!devices.HasSetupClass(setupClass))
            return kSuccess;
        ++next;
    }
    bool allDevices = false;
    if (next < patterns.size() && patterns[next] == L"*") {
        allDevices = true;
        ++next;
    }
    std::vector<DevicePattern> classified;
    bool needsAllDevices = allDevices;
    for (; next < patterns.size(); ++next) {
        classified.push_back(Classify(patterns[next]));
        // A hardware or compatible ID, or a wildcard, can fit devices that cannot be named
        // beforehand, so one such pattern widens the set to all present devices.
        if (!classified.back().instanceId || classified.back().wildcard)
            needsAllDevices = true;
    }

    std::vector<Platform::Setup::CPresentDevice> present;
    if (devices.ListPresentDevices(&present) != 0)
        return kWalkFailed;
    // Without a search the set holds only the devices named by literal
    // instance IDs.
    std::vector<Platform::Setup::CPresentDevice> set;
    for (Platform::Setup::CPresentDevice& device : present) {
        if (!setupClass.empty() && !Platform::Setup::EqualsIgnoringCase(device.setupClass, setupClass))
            continue;
        const bool named = std::any_of(classified.begin(), classified.end(), [&](const DevicePattern& pattern) {
            return pattern.instanceId && Platform::Setup::EqualsIgnoringCase(pattern.text, device.instanceId);
        });
        if (needsAllDevices || named)
            set.push_back(std::move(device));
    }

    for (size_t index = 0; index < set.size(); ++index) {
        const Platform::Setup::CPresentDevice& device = set[index];
        const bool matches =
            classified.empty() || std::any_of(classified.begin(), classified.end(),
                                              [&](const DevicePattern& pattern) { return Matches(device, pattern); });
        if (!matches)
            continue;
        // The index counts within the set, which can also hold devices that match no pattern.
        if (const int result = callback(set, device, index))
            return result;
    }
    return kSuccess;
}

}  // namespace Dromund::DriverTools
