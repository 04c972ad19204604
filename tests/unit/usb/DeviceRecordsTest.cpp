#include "protocol/instrument/USBDeviceInfo.h"
#include "usb/identification/DeviceDriverList.h"
#include "usb/identification/SupportedDrivers.h"
#include "usb/manager/USBResult.h"
#include "usb/manager/WriteSequence.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace Dromund::USB;

TEST(DeviceInfo, StartsWithTheValuesOfAnUnidentifiedDevice)
{
    CUSBDeviceInfo info(7);
    EXPECT_EQ(7, info.GetSlot());
    EXPECT_EQ(-1, info.GetProductId());
    // The start value is -1 because 0 is a real interface function, named "Main" below.
    EXPECT_EQ(-1, info.GetInterfaceFunction());
    EXPECT_EQ(0u, info.GetBufferSize());
    EXPECT_EQ(0, info.GetVendorId());
    EXPECT_EQ(0, info.GetFirmwareKind());
    EXPECT_FALSE(info.HasEventChannel());
    EXPECT_FALSE(info.IsLimitedDriver());
    EXPECT_FALSE(info.IsInUse());
    EXPECT_TRUE(info.GetDescription().empty());
    EXPECT_TRUE(info.GetVendorString().empty());
}

TEST(DeviceInfo, ValueNames)
{
    // The function pointer lets one loop cover the three naming functions, which have the same
    // signature.
    struct Case {
        std::string (*name)(int32_t);
        int32_t value;
        const char* expected;
    };
    // A value without a name is shown with its number, negative ones included, so an unexpected
    // answer from a device stays readable.
    const Case cases[] = {
        {InterfaceFunctionName, 0, "Main"},
        {InterfaceFunctionName, 1, "Trace"},
        {InterfaceFunctionName, 2, "DSP Monitor"},
        {InterfaceFunctionName, -1, "Unknown (-1)"},
        {FirmwareKindName, 0, "OS"},
        {FirmwareKindName, 1, "Test"},
        {FirmwareKindName, 4, "Update"},
        {FirmwareKindName, 7, "Unknown (7)"},
        {BuildKindName, 0, "Release"},
        {BuildKindName, 1, "Debug"},
        {BuildKindName, 2, "Checked"},
        {BuildKindName, 3, "Unknown (3)"},
    };
    // One side is a std::string, so this compares the characters and not the pointers.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.name(c.value)) << c.value;
}

TEST(DeviceInfo, MatchesAFilterByProductInterfaceFunctionAndSerialNumber)
{
    CUSBDeviceInfo main(0);
    main.SetProductId(56);
    main.SetInterfaceFunction(0);
    CUSBDeviceInfo trace(1);
    trace.SetProductId(56);
    trace.SetInterfaceFunction(1);
    CUSBDeviceInfo other(2);
    other.SetProductId(3);
    other.SetInterfaceFunction(0);

    // The filter fields are the product ids, the interface function and the serial number. kAny
    // works both as an entry in the id list and as the function.
    DeviceFilter any{{DeviceFilter::kAny}, DeviceFilter::kAny, {}};
    DeviceFilter tessalyMain{{56}, 0, {}};
    DeviceFilter listed{{3, 56}, DeviceFilter::kAny, {}};
    // An empty id list matches no product. To accept any product the list must contain kAny.
    DeviceFilter none{{}, DeviceFilter::kAny, {}};
    EXPECT_TRUE(main.Matches(any) && trace.Matches(any) && other.Matches(any));
    EXPECT_TRUE(main.Matches(tessalyMain));
    EXPECT_FALSE(trace.Matches(tessalyMain));
    EXPECT_FALSE(other.Matches(tessalyMain));
    EXPECT_TRUE(other.Matches(listed) && trace.Matches(listed));
    EXPECT_FALSE(main.Matches(none));

    main.SetSerialNumber("TSY-0245-0002");
    DeviceFilter second = tessalyMain;
    second.serialNumber = "TSY-0245-0002";
    DeviceFilter first = tessalyMain;
    first.serialNumber = "TSY-0245-0001";
    // A filter with an empty serial number ignores the serial number, so the plain filter still
    // matches once the device has one.
    EXPECT_TRUE(main.Matches(second) && main.Matches(tessalyMain));
    EXPECT_FALSE(main.Matches(first));
}

TEST(DriverList, FindsRemovesAndKeepsGuidsByExactPath)
{
    const CGuid& winusb = WinUSBInterfaceClass();
    const CGuid& vireo = SupportedDrivers()[4].interfaceClass;
    CUSBDeviceDriverList list;
    // Paths are case-sensitive and duplicates are kept, which gives the indexes usb-1 = 0, USB-1 =
    // 1, usb-2 = 2 and usb-1 = 3.
    list.Add("usb-1");
    list.Add("USB-1");
    list.Add("usb-2");
    list.Add("usb-1");
    list.SetGuid(list.IndexOf("usb-2"), vireo);
    // IndexOf returns the first match, so this sets entry 0 and leaves the second "usb-1" at index
    // 3 without a GUID.
    list.SetGuid(list.IndexOf("usb-1"), winusb);

    EXPECT_EQ(4, list.Count());
    EXPECT_EQ(1, list.IndexOf("USB-1"));
    // A missing path gives 0, the same as the first entry. Callers need Contains to tell the two
    // apart.
    EXPECT_EQ(0, list.IndexOf("absent"));
    EXPECT_FALSE(list.Contains("Usb-2"));
    EXPECT_EQ(vireo, list.GetGuid(2));
    // An index past the end gives an empty GUID here and a null pointer from At, not an error.
    EXPECT_EQ(CGuid{}, list.GetGuid(9));
    EXPECT_EQ(nullptr, list.At(4));

    // Removes only the first match. The rest move up to USB-1, usb-2, usb-1, and the GUIDs must
    // move with their paths.
    list.Remove("usb-1");
    ASSERT_EQ(3, list.Count());
    EXPECT_EQ("USB-1", list.At(0)->path);
    EXPECT_EQ("usb-1", list.At(2)->path);
    EXPECT_EQ(CGuid{}, list.GetGuid(2));  // the second "usb-1" never had its GUID set
    list.Remove("absent");
    EXPECT_EQ(3, list.Count());
}

TEST(USBResultText, FixedTextsAndSystemTexts)
{
    // Copied into a string at once, because a later strerror call may reuse its buffer. Asking the
    // system for the text keeps the test free of its exact wording.
    const std::string accessDenied = std::strerror(EACCES);
    const std::string noDevice = std::strerror(ENODEV);
    struct Case {
        USBResult result;
        std::string expected;
    };
    // Each pair is a result code and a system error. Some codes append the system's text, but code
    // 2 has a fixed text even though EBUSY is given. Code 33 has a text of its own, while 34, 20
    // and -1 fall back to "Unknown result".
    const Case cases[] = {
        {{0, 0}, "Success"},
        {{1, EACCES}, "Unable to open device: " + accessDenied},
        {{2, EBUSY}, "Device already opened by another application"},
        {{5, 0}, "Unable to start an async bulk read: A read already sent out"},
        {{7, ENODEV}, "Bulk pipe read failed: " + noDevice},
        {{8, ENODEV}, "Bulk pipe write failed: " + noDevice},
        {{9, ENODEV}, "Interrupt pipe read failed: " + noDevice},
        {{11, 0}, "No matching overlapped structure"},
        {{12, 0}, "Undefined product type"},
        {{14, ESHUTDOWN}, "PostMessage failed: " + std::string(std::strerror(ESHUTDOWN))},
        {{16, EIO}, "BuildDeviceList failed: " + std::string(std::strerror(EIO))},
        {{19, ENOMEM}, "Unable to create IOCompletionPort: " + std::string(std::strerror(ENOMEM))},
        {{33, 0}, "Unknown error"},
        {{34, 0}, "Unknown result"},
        {{20, 0}, "Unknown result"},
        {{-1, 0}, "Unknown result"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ResultText(c.result)) << c.result.code;
    // A default result is marked as unset, which is not code 0 for success, and the exception
    // hands it back unchanged.
    EXPECT_EQ(USBResult({ResultUnset, 0}), XUSBException(USBResult{}).GetResult());
}

TEST(WriteSequence, CountsUpThenGivesZeroAtTheCeiling)
{
    CWriteSequenceCounter fresh;
    EXPECT_EQ(0, fresh.Next());
    EXPECT_EQ(1, fresh.Next());

    // Starting one below the ceiling avoids counting all the way up. That last value is still
    // given out, and then come zeros.
    CWriteSequenceCounter nearlyFull(CWriteSequenceCounter::kCeiling - 1);
    EXPECT_EQ(CWriteSequenceCounter::kCeiling - 1, nearlyFull.Next());
    EXPECT_EQ(0, nearlyFull.Next());
    // The second zero shows that the counter stays at 0 and does not start again with 0, 1, 2.
    EXPECT_EQ(0, nearlyFull.Next());
}
