/*
 * Checks how patterns select devices, first as single ID comparisons and then as whole pattern
 * lists walked over a simulated device tree. MatchingWorld holds four devices, and its Walk turns
 * the callbacks into a list of instance IDs, so a case compares both which devices were visited
 * and in what order. The table of pattern lists builds a fresh world per row. The last test calls
 * the walk directly to see how a callback result and a listing error come back to the caller.
 */
#include "drivertools/DeviceMatching.h"
#include "drivertools/DriverResults.h"
#include "platform/setup/SimulatedDeviceTree.h"
#include "platform/setup/WideText.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Dromund::DriverTools;
using namespace Platform::Setup;

namespace {

TEST(MatchesDeviceId, WildcardsAndCase)
{
    // Without wildcards the whole ID must match, ignoring case, and an asterisk is an ordinary
    // character, as the last row shows. With wildcards an asterisk may also stand for nothing, so
    // "A**B" takes "AB". "A*B*B" fails on "AB" because the single B cannot serve both pattern
    // letters, while "ABB" has one for each.
    const struct {
        const wchar_t* id;
        const wchar_t* pattern;
        bool wildcard;
        bool expected;
    } cases[] = {
        {L"USB\\VID_3A7E&PID_0038", L"usb\\vid_3a7e&pid_0038", false, true},
        {L"USB\\VID_3A7E&PID_0038", L"USB\\VID_3A7E", false, false},
        {L"USB\\VID_3A7E&PID_0038", L"USB\\VID_3A7E*", true, true},
        {L"USB\\VID_3A7E&PID_0038", L"*pid_00*8", true, true},
        {L"USB\\VID_3A7E&PID_0038", L"*PID*VID*", true, false},
        {L"USB\\VID_3A7E&PID_0038", L"USB*0039", true, false},
        {L"AB", L"A*B*B", true, false},
        {L"ABB", L"A*B*B", true, true},
        {L"AB", L"A**B", true, true},
        {L"", L"*", true, true},
        {L"USB\\ODD*ID", L"USB\\ODD*ID", false, true},
    };
    for (const auto& test : cases)
        EXPECT_EQ(test.expected, MatchesDeviceId(test.id, test.pattern, test.wildcard))
            << ToUtf8(test.id) << " ~ " << ToUtf8(test.pattern);
}

struct MatchingWorld {
    CSimulatedDeviceTree devices;

    MatchingWorld()
    {
        // USB\Class_FF stands only in the second ID list, so the row that finds this device by it
        // proves that both lists are searched.
        devices.AddDevice({L"USB\\VID_3A7E&PID_0038\\TS1",
                           {L"USB\\VID_3A7E&PID_0038&REV_0104", L"USB\\VID_3A7E&PID_0038"},
                           {L"USB\\Class_FF&SubClass_00&Prot_00", L"USB\\Class_FF"},
                           L"USB",
                           "1-1"});
        devices.AddDevice({L"USB\\VID_3A7E&PID_0039\\1-2",
                           {L"USB\\VID_3A7E&PID_0039&REV_0100", L"USB\\VID_3A7E&PID_0039"},
                           {L"USB\\Class_00"},
                           L"USB",
                           "1-2"});
        devices.AddDevice(
            {L"HID\\VID_046D&PID_C52B\\7&1", {L"HID\\VID_046D&PID_C52B"}, {L"HID_DEVICE"}, L"HIDClass", ""});
        // The asterisk belongs to the ID itself, which lets the table tell a literal pattern from
        // a wildcard one.
        devices.AddDevice({L"USB\\ODD\\1", {L"USB\\ODD*ID"}, {}, L"USB", ""});
    }

    std::vector<std::wstring> Walk(const std::vector<std::wstring>& patterns)
    {
        std::vector<std::wstring> visited;
        EXPECT_EQ(kSuccess, ForEachMatchingDevice(devices, patterns,
                                                  [&](const std::vector<CPresentDevice>& set,
                                                      const CPresentDevice& device, size_t index) {
                                                      // The callback must get the element of the set
                                                      // itself, not a copy, so address and index agree.
                                                      EXPECT_EQ(&set[index], &device);
                                                      visited.push_back(device.instanceId);
                                                      // Zero keeps the walk going; a nonzero value would
                                                      // end it after the first device.
                                                      return 0;
                                                  }));
        return visited;
    }
};

TEST(ForEachMatchingDevice, EveryPatternForm)
{
    const std::wstring ts1 = L"USB\\VID_3A7E&PID_0038\\TS1", model39 = L"USB\\VID_3A7E&PID_0039\\1-2",
                       hid = L"HID\\VID_046D&PID_C52B\\7&1", odd = L"USB\\ODD\\1";
    // A leading = limits the walk to a setup class but selects nothing alone, @ matches the
    // instance ID, and a leading apostrophe turns wildcards off. In "=USB", "*", ID the asterisk
    // does not widen the result: only the device with that ID is visited. Results follow the order
    // of the devices, not of the patterns, so the last row yields model39 before hid.
    const struct {
        std::vector<std::wstring> patterns;
        std::vector<std::wstring> expected;
    } cases[] = {
        {{}, {}},
        {{L"*"}, {ts1, model39, hid, odd}},
        {{L"=USB"}, {}},
        {{L"=usb", L"*"}, {ts1, model39, odd}},
        {{L"=Media", L"*"}, {}},
        {{L"=USB", L"*", L"USB\\VID_3A7E&PID_0039"}, {model39}},
        {{L"usb\\vid_3a7e&pid_0038"}, {ts1}},
        {{L"USB\\VID_3A7E*"}, {ts1, model39}},
        {{L"*&REV_01*"}, {ts1, model39}},
        {{L"USB\\Class_FF"}, {ts1}},
        {{L"@USB\\VID_3A7E&PID_0039\\1-2"}, {model39}},
        {{L"@usb\\vid_3a7e&pid_0039\\1-2"}, {model39}},
        {{L"@*\\TS1"}, {ts1}},
        {{L"'USB\\ODD*"}, {}},
        {{L"'USB\\ODD*ID"}, {odd}},
        {{L"USB\\ODD*"}, {odd}},
        {{L"HID_DEVICE", L"@USB\\VID_3A7E&PID_0039\\1-2"}, {model39, hid}},
    };
    for (const auto& test : cases) {
        MatchingWorld world;
        std::string patterns;
        for (const std::wstring& pattern : test.patterns)
            patterns += ToUtf8(pattern) + " ";
        EXPECT_EQ(test.expected, world.Walk(test.patterns)) << patterns;
    }
}

TEST(ForEachMatchingDevice, StopsAtTheFirstNonzeroCallbackAndFailsWithoutDevices)
{
    MatchingWorld world;
    int calls = 0;
    // Four devices match, yet the first 7 ends the walk and is returned unchanged.
    EXPECT_EQ(7, ForEachMatchingDevice(world.devices, {L"*"},
                                       [&](const std::vector<CPresentDevice>&, const CPresentDevice&, size_t) {
                                           ++calls;
                                           return 7;
                                       }));
    EXPECT_EQ(1, calls);

    world.devices.SetListError(EACCES);
    EXPECT_EQ(kWalkFailed, ForEachMatchingDevice(
                               world.devices, {L"*"},
                               [](const std::vector<CPresentDevice>&, const CPresentDevice&, size_t) { return 0; }));
}

}  // namespace
