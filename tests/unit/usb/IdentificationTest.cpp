/*
 * Checks what QueryDeviceCapabilities learns from a device and which result it returns when the
 * device answers badly, refuses to open or has an unsuitable driver. A test scripts a simulated
 * device, plugs it into the bus and identifies it by path and interface class; then it compares
 * the result, the filled device info and the list of vendor requests the device was asked. The
 * WinUSB and legacy paths differ: WinUSB gives up at the first failing vendor request, while the
 * legacy path goes on to the end of its list.
 */
#include "SimInstruments.h"

#include "protocol/instrument/USBDeviceInfo.h"
#include "usb/identification/DeviceIdentification.h"
#include "usb/identification/SupportedDrivers.h"

#include "platform/usb/SetupPacket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

using namespace Dromund::USB;
using namespace UsbTest;
using Platform::USB::kRequestTypeStandardToDevice;
using Platform::USB::kRequestTypeVendorToDevice;
using Platform::USB::kRequestTypeVendorToInterface;

namespace {

// Shared by the identifications within one test. The same info object is filled again by later
// calls, so an expected default after a good identification also shows that the earlier value did
// not survive.
class Identification : public ::testing::Test {
protected:
    int Identify(const PluggedDevice& plugged, const CGuid& interfaceClass)
    {
        return QueryDeviceCapabilities(bus, log, plugged.path, interfaceClass, info, &openError);
    }
    int IdentifyWinUSB(const PluggedDevice& plugged) { return Identify(plugged, WinUSBInterfaceClass()); }
    // The row is an index into SupportedDrivers and must match the one the device was plugged
    // with, because it selects the interface class the device is looked up under.
    int IdentifyLegacy(const PluggedDevice& plugged, size_t row)
    {
        return Identify(plugged, SupportedDrivers()[row].interfaceClass);
    }

    Sim::CSimBus bus;
    CFactoryLog log;
    CUSBDeviceInfo info{3};
    int openError = 0;
};

// The order of the vendor requests is part of the expectation. Requests 9 and 6, which the legacy
// path asks as well, are missing here, and the vendor string stays "(unknown)".
TEST_F(Identification, WinUSBInstrumentTellsEverything)
{
    PluggedDevice instrument = PlugWinUSB(bus);
    ASSERT_EQ(Identified, IdentifyWinUSB(instrument));
    EXPECT_EQ(kKorvelVendorId, info.GetVendorId());
    EXPECT_EQ(56, info.GetProductId());
    EXPECT_EQ("Korvel", info.GetManufacturer());
    EXPECT_EQ("Aurin Tessaly", info.GetDescription());
    EXPECT_EQ("Aurin Tessaly", info.GetInterfaceType());
    EXPECT_EQ("TS-0042", info.GetSerialNumber());
    EXPECT_EQ(0, info.GetInterfaceFunction());
    EXPECT_EQ(0, info.GetInterfaceNumber());
    EXPECT_EQ(0xC000u, info.GetBufferSize());
    EXPECT_EQ(108, info.GetVendorValue4());
    EXPECT_EQ(362, info.GetVendorValue5());
    EXPECT_EQ(3, info.GetHardwareRevision());
    EXPECT_EQ(0, info.GetFirmwareKind());
    EXPECT_EQ(1, info.GetBuildKind());
    EXPECT_EQ(0x11, info.GetVendorValue0());
    EXPECT_EQ("(unknown)", info.GetVendorString());
    EXPECT_TRUE(info.HasEventChannel());
    EXPECT_EQ(Bytes({4, 8, 5, 2, 3, 1, 0}), instrument.model->VendorRequestsAsked());
    EXPECT_FALSE(instrument.device->IsOpen()) << "identification must close the device again";
    EXPECT_TRUE(log.Lines().empty());
}

// The standard descriptors are still read, so product and description are filled in. The buffer
// size comes from a vendor request and therefore stays 0, which makes the identification
// incomplete.
TEST_F(Identification, WinUSBDeviceWithoutManufacturerIsNotAskedVendorRequests)
{
    Sim::SimDeviceIdentity identity = InstrumentIdentity();
    identity.manufacturer = "";
    PluggedDevice device = PlugWinUSB(bus, MakeInstrument(identity));
    EXPECT_EQ(IdentificationIncomplete, IdentifyWinUSB(device));
    EXPECT_TRUE(device.model->VendorRequestsAsked().empty());
    EXPECT_EQ(56, info.GetProductId());
    EXPECT_EQ("", info.GetManufacturer());
    EXPECT_EQ("Aurin Tessaly", info.GetDescription());
    EXPECT_EQ(0u, info.GetBufferSize());
}

// Request 8 is the second in the order 4, 8, 5 and so on. The answer to 4 is kept (108), 8 leaves
// the buffer size at 0, and nothing after it goes out.
TEST_F(Identification, WinUSBStopsAtTheFirstFailingVendorRequest)
{
    auto model = MakeInstrument();
    model->FailRequest(kRequestTypeVendorToDevice, 8);
    PluggedDevice device = PlugWinUSB(bus, model);
    EXPECT_EQ(IdentificationIncomplete, IdentifyWinUSB(device));
    EXPECT_EQ(Bytes({4, 8}), model->VendorRequestsAsked());
    EXPECT_EQ(108, info.GetVendorValue4());
    EXPECT_EQ(0u, info.GetBufferSize());
    // 0xFFFF marks a value that was not asked for; a request that was asked and failed leaves 0
    // instead, as the next test shows.
    EXPECT_EQ(0xFFFF, info.GetVendorValue5());  // never asked
}

// The single byte 0x6A is the low half of the usual 362 (0x016A). Taking it would give a plausible
// but wrong 106, so a short answer has to count as a failure: the value becomes 0 and the requests
// behind 5 are not sent.
TEST_F(Identification, WinUSBAnswerOfTheWrongLengthCountsAsFailed)
{
    auto model = MakeInstrument();
    model->SetVendorAnswer(5, Bytes({0x6A}));
    PluggedDevice device = PlugWinUSB(bus, model);
    EXPECT_EQ(IdentificationIncomplete, IdentifyWinUSB(device));
    EXPECT_EQ(0, info.GetVendorValue5());
    EXPECT_EQ(Bytes({4, 8, 5}), model->VendorRequestsAsked());
}

// Value 0x0303 asks for descriptor type 3 (string), index 3, which is the serial number here. A
// serial number that can't be read does not spoil the identification: the result is still
// Identified.
TEST_F(Identification, WinUSBMalformedStringDescriptorGivesAnEmptyText)
{
    auto model = MakeInstrument();
    // 4 bytes arrive but the descriptor claims 6.
    model->OverrideAnswer(kRequestTypeStandardToDevice, 6, 0x0303, Bytes({6, 3, 'X', 0}));
    PluggedDevice device = PlugWinUSB(bus, model);
    EXPECT_EQ(Identified, IdentifyWinUSB(device));
    EXPECT_EQ("", info.GetSerialNumber());
}

// The host reads one frame per bulk transfer into 49,152 bytes, and the
// smallest frame is 18: a device that claims a buffer outside that range
// cannot be talked to and is not announced.
TEST_F(Identification, ABufferSizeNoFrameFitsIsAFailedIdentification)
{
    struct Case {
        uint32_t answered;
        int result;
        uint32_t kept;
    };
    // The cases sit on both sides of each limit: 17 and 18, 0xC000 and 0xC001. A refused size must
    // end up as 0 even though the case before it left 0xC000 in the same info object.
    for (const Case& c : {Case{0, IdentificationIncomplete, 0}, Case{17, IdentificationIncomplete, 0},
                          Case{18, Identified, 18}, Case{0xC000, Identified, 0xC000},
                          Case{0xC001, IdentificationIncomplete, 0}, Case{0x7FFFFFFF, IdentificationIncomplete, 0}}) {
        auto model = MakeInstrument();
        // The size travels as four bytes, lowest first: 0xC001 is sent as 01 C0 00 00.
        model->SetVendorAnswer(8,
                               Bytes({static_cast<int>(c.answered & 0xFF), static_cast<int>(c.answered >> 8 & 0xFF),
                                      static_cast<int>(c.answered >> 16 & 0xFF), static_cast<int>(c.answered >> 24)}));
        PluggedDevice device = PlugWinUSB(bus, model);
        EXPECT_EQ(c.result, IdentifyWinUSB(device)) << c.answered;
        EXPECT_EQ(c.kept, info.GetBufferSize()) << c.answered;
    }
}

// After the two header bytes the text is UTF-16, lowest byte first: A, ESC, [, 2, J, NUL, X. ESC
// becomes U+FFFD (EF BF BD in UTF-8), the printable rest of the escape sequence stays, and X is
// dropped because it follows the NUL.
TEST_F(Identification, DeviceTextsEndAtANulAndLoseTheirControlCharacters)
{
    auto model = MakeInstrument();
    model->OverrideAnswer(kRequestTypeStandardToDevice, 6, 0x0302,
                          Bytes({16, 3, 'A', 0, 0x1B, 0, '[', 0, '2', 0, 'J', 0, 0, 0, 'X', 0}));
    PluggedDevice device = PlugWinUSB(bus, model);
    EXPECT_EQ(Identified, IdentifyWinUSB(device));
    EXPECT_EQ("A\xEF\xBF\xBD[2J", info.GetDescription());
}

// With no device descriptor there is no product ID to take over, so the info shows what the driver
// table holds for WinUSB, product 3 rather than the instrument's 56.
TEST_F(Identification, WinUSBDeviceDescriptorFailureLeavesTheTableDefaults)
{
    auto model = MakeInstrument();
    model->FailRequest(kRequestTypeStandardToDevice, 6);
    PluggedDevice device = PlugWinUSB(bus, model);
    EXPECT_EQ(IdentificationIncomplete, IdentifyWinUSB(device));
    EXPECT_EQ(3, info.GetProductId());
    EXPECT_EQ(kKorvelVendorId, info.GetVendorId());
    EXPECT_EQ("WinUSB Driver", info.GetDescription());
    EXPECT_EQ("Control", info.GetInterfaceType());
}

TEST_F(Identification, BytesThatAreNotTheDescriptorAskedForAreNotReadAsOne)
{
    // A well-formed device descriptor that the cases below damage one byte at a time. Byte 0 is
    // the length (18), byte 1 the type (1), bytes 10 and 11 the product ID (0x0038, which is 56),
    // and bytes 14 to 16 the string indexes of manufacturer, product and serial number.
    const std::vector<uint8_t> device = {18,   1,    0x00, 0x02, 0xFF, 0, 0, 64, 0x7E,
                                         0x3A, 0x38, 0,    0x00, 0x01, 1, 2, 3,  1};
    struct Case {
        const char* what;
        bool legacy;
        uint16_t value;  // the descriptor request answered
        std::vector<uint8_t> answer;
        // The table's defaults stay where the device's answer was not taken.
        int productId;
        const char* manufacturer;
        const char* description;
    };
    std::vector<uint8_t> wrongLength = device;
    wrongLength[0] = 0;
    std::vector<uint8_t> wrongType = device;
    wrongType[1] = 0x42;
    std::vector<uint8_t> noMaker = device;
    noMaker[14] = 0;  // index 0 is the language table, no text
    // The length byte 6 agrees with the six bytes sent, so the type, 0x99 instead of 3, is the one
    // thing wrong with it.
    const std::vector<uint8_t> notAString = Bytes({6, 0x99, 'A', 0, 'B', 0});
    const Case cases[] = {
        {"device descriptor with length byte 0", false, 0x0100, wrongLength, 3, "Korvel", "WinUSB Driver"},
        {"device descriptor of another type", false, 0x0100, wrongType, 3, "Korvel", "WinUSB Driver"},
        {"product string of another type", false, 0x0302, notAString, 0x38, "Korvel", ""},
        {"no manufacturer string", false, 0x0100, noMaker, 0x38, "", "Aurin Tessaly"},
        {"legacy product string of another type", true, 0x0302, notAString, 7, "K\xC3\xB6rvel", "Aurin Tessera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = c.legacy ? MakeLegacyInstrument() : MakeInstrument();
        // The override is tied to one descriptor value, so the other descriptors are still
        // answered properly and the expected fields show which single answer was refused.
        model->OverrideAnswer(kRequestTypeStandardToDevice, 6, c.value, c.answer);
        PluggedDevice plugged = c.legacy ? PlugLegacy(bus, 3, model) : PlugWinUSB(bus, model);
        EXPECT_EQ(IdentificationIncomplete, c.legacy ? IdentifyLegacy(plugged, 3) : IdentifyWinUSB(plugged));
        EXPECT_EQ(c.productId, info.GetProductId());
        EXPECT_EQ(c.manufacturer, info.GetManufacturer());
        EXPECT_EQ(c.description, info.GetDescription());
    }
}

TEST_F(Identification, RefusedOpensAndUnservedClasses)
{
    PluggedDevice denied = PlugWinUSB(bus);
    denied.device->SetOpenError(EACCES);
    EXPECT_EQ(IdentificationPermissionDenied, IdentifyWinUSB(denied));
    EXPECT_EQ(EACCES, openError);

    PluggedDevice held = PlugWinUSB(bus);
    // This handle has to stay open until the identification has run, because the bus refuses a
    // second open with EBUSY just as long as someone holds the device.
    std::unique_ptr<Platform::USB::IDeviceFile> otherProgram;
    ASSERT_EQ(0, bus.Open(held.path, Platform::USB::OpenAccess::ReadWrite, &otherProgram));
    EXPECT_EQ(IdentificationAccessDenied, IdentifyWinUSB(held));
    EXPECT_EQ(EBUSY, openError);

    PluggedDevice gone = PlugWinUSB(bus);
    bus.Detach(gone.path);
    EXPECT_EQ(IdentificationNotOpened, IdentifyWinUSB(gone));
    EXPECT_TRUE(log.Lines().empty());

    // The device itself could be opened, but no table row has this interface class. That is the
    // one failure here that reaches the log; the three refused opens above are reported through
    // the result and openError.
    PluggedDevice unserved = PlugWinUSB(bus);
    EXPECT_EQ(IdentificationNotOpened, Identify(unserved, CGuid{0x12345678, 1, 2, {}}));
    EXPECT_EQ(std::vector<std::string>{"error 12/0"}, log.Lines());
    EXPECT_EQ(-1, info.GetProductId()) << "a device that was not asked keeps its info";
}

// Request 9 comes first and 6 last; neither is part of the WinUSB sequence. The vendor string,
// "(unknown)" for a WinUSB instrument, is filled here.
TEST_F(Identification, LegacyDeviceIsAskedEverything)
{
    PluggedDevice device = PlugLegacy(bus, 3, MakeLegacyInstrument());
    ASSERT_EQ(Identified, IdentifyLegacy(device, 3));
    EXPECT_EQ(7, info.GetProductId());
    EXPECT_EQ("K\xC3\xB6rvel", info.GetManufacturer());
    EXPECT_EQ("Aurin Tessera", info.GetDescription());
    EXPECT_EQ("Tessaly Control", info.GetInterfaceType());
    EXPECT_EQ("TS-0042", info.GetSerialNumber());
    EXPECT_EQ(1, info.GetInterfaceNumber());
    EXPECT_EQ(1, info.GetInterfaceFunction());
    EXPECT_EQ("Rev B", info.GetVendorString());
    EXPECT_EQ(0xC000u, info.GetBufferSize());
    EXPECT_EQ(362, info.GetVendorValue5());
    EXPECT_FALSE(info.IsLimitedDriver());
    EXPECT_TRUE(info.HasEventChannel());
    EXPECT_EQ(Bytes({9, 8, 4, 5, 2, 3, 1, 0, 6}), device.model->VendorRequestsAsked());
}

// The same nine requests go out as for a healthy device. The failed one costs just its own value,
// firmware kind, which stays 0xFFFF, and turns the result into IdentificationIncomplete.
TEST_F(Identification, LegacyKeepsAskingAfterAFailedRequest)
{
    auto model = MakeLegacyInstrument();
    model->FailRequest(kRequestTypeVendorToDevice, 2);
    PluggedDevice device = PlugLegacy(bus, 1, model);
    EXPECT_EQ(IdentificationIncomplete, IdentifyLegacy(device, 1));
    EXPECT_EQ(Bytes({9, 8, 4, 5, 2, 3, 1, 0, 6}), model->VendorRequestsAsked());
    EXPECT_EQ(0xFFFF, info.GetFirmwareKind());
    EXPECT_EQ(1, info.GetBuildKind());
    EXPECT_EQ("Rev B", info.GetVendorString());
}

// These driver names mark a driver that is not asked any vendor request. The device still counts
// as Identified, but its description and product ID come from the table row and its buffer size is
// 0.
TEST_F(Identification, OlderGenericLegacyDriverIsTakenWithTheTableDefaults)
{
    for (const char* name : {"KORVELUSB", "KORVELUSB64"}) {
        PluggedDevice device = PlugLegacy(bus, 1, MakeLegacyInstrument(), name);
        CUSBDeviceInfo limited(0);
        EXPECT_EQ(Identified,
                  QueryDeviceCapabilities(bus, log, device.path, SupportedDrivers()[1].interfaceClass, limited))
            << name;
        EXPECT_TRUE(limited.IsLimitedDriver());
        EXPECT_EQ("Korvel Generic USB Driver", limited.GetDescription());
        EXPECT_EQ(3, limited.GetProductId());
        EXPECT_EQ(0u, limited.GetBufferSize());
        EXPECT_FALSE(limited.HasEventChannel()) << "product 3 has no event channel";
        EXPECT_TRUE(device.model->VendorRequestsAsked().empty());
    }
    // A driver whose name can't be read is treated as limited too, so the failing name query does
    // not fail the identification.
    PluggedDevice silent = PlugLegacy(bus, 2, MakeLegacyInstrument(), "TRACE");
    silent.device->FailDriverName(EIO);
    EXPECT_EQ(Identified, IdentifyLegacy(silent, 2));
    EXPECT_TRUE(info.IsLimitedDriver());
    EXPECT_EQ(0xFFFF, info.GetProductId());
    EXPECT_EQ("Trace", info.GetInterfaceType());
}

// Both conditions must hold. Product 7 has the channel in rows 1 to 3 but not in row 4, and in
// rows that do offer it products 4 and 5 still go without.
TEST_F(Identification, EventChannelFollowsTheTableRowAndTheProduct)
{
    struct Case {
        size_t row;
        uint16_t productId;
        bool expected;
    };
    for (const Case c : {Case{1, 7, true}, Case{2, 7, true}, Case{3, 7, true}, Case{4, 7, false}, Case{3, 4, false},
                         Case{1, 5, false}}) {
        PluggedDevice device = PlugLegacy(bus, c.row, MakeLegacyInstrument(c.productId));
        CUSBDeviceInfo result(0);
        QueryDeviceCapabilities(bus, log, device.path, SupportedDrivers()[c.row].interfaceClass, result);
        EXPECT_EQ(c.expected, result.HasEventChannel()) << "row " << c.row << " product " << c.productId;
    }
}

}  // namespace
