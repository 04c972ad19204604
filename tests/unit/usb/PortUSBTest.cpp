/*
 * Checks CPortUSB between the factory below it and the protocols and owner above it. Device and
 * transfer events come in through the factory's listener chain or are handed to ProcessEvent; the
 * port turns them into calls on its registered protocols and port events for the owner. Protocol
 * calls are read from the logs of two recording protocols, owner events from the fixture's log
 * once the event loop has delivered them. Many cases are run for a passive port as well, which
 * behaves differently when a device is missing or busy.
 */
#include "FactoryFixture.h"

#include "usb/port/PortErrorCodes.h"
#include "usb/port/PortUSB.h"
#include "usb/streams/USBEventTypes.h"

#include "tests/support/RecordingPort.h"
#include "tests/support/ThreadRuleDeath.h"

#include <cerrno>
#include <cstring>

using namespace Dromund::USB;
using namespace UsbTest;
using Dromund::Port::CPortUSB;
using Kappel::Port::CPortError;
using TestSupport::MakeFrame;
using TestSupport::RecordingProtocol;

namespace {

// The expected messages use the same C library text as the system, so they do not depend on its
// wording.
std::string SystemText(int error)
{
    return std::strerror(error);
}

// A port on the factory of FactoryTest, built when a test asks for it; the
// owner log is its owner. The instrument answers every frame (with a frame of
// a protocol nobody registered) so that closing it does not wait for the
// release.
class PortTest : public FactoryTest {
protected:
    // The protocols were built with a pointer to the port, and the port with one to the factory,
    // so they go in that order. The base class destroys the factory after this body has run.
    ~PortTest() override
    {
        control.reset();
        imageTransfer.reset();
        usbPort.reset();
    }

    // A test that calls this a second time must reset both protocols first, because assigning the
    // new port destroys the old one while they would still point to it.
    void MakePort(bool passive = false)
    {
        usbPort = std::make_unique<CPortUSB>(factory.get(), Filter(56), &owner, passive);
        control = std::make_unique<RecordingProtocol>(usbPort.get(), 7);
        imageTransfer = std::make_unique<RecordingProtocol>(usbPort.get(), 2, 4);
    }
    PluggedDevice PlugQuietInstrument()
    {
        PluggedDevice plugged = PlugAndScan();
        plugged.model->ReplyToEveryFrame(MakeFrame(5, 0, 0, {}));
        return plugged;
    }
    // Clearing the logs removes the "connect" lines, so a test sees just what follows the opening.
    // A failed ASSERT in here leaves this helper but not the calling test, which then goes on
    // without an open port.
    void OpenPort()
    {
        instrument = PlugQuietInstrument();
        MakePort();
        ASSERT_TRUE(WaitForOwner("port opened Aurin Tessaly"));
        control->log.clear();
        imageTransfer->log.clear();
    }
    static void Clear(RecordingProtocol& protocol) { protocol.log.clear(); }
    // The bytes are already complete, so the stream is just moved to its end to make the whole
    // frame count as written: 18 bytes end at bit 144. The return value is the port's sequence
    // number, negative on failure.
    int32_t SendFrom(RecordingProtocol& protocol)
    {
        std::vector<uint8_t> frame = MakeFrame(protocol.GetProtocolId(), 0, 0, {});
        Kappel::CBitStreamO out(frame.data(), static_cast<int32_t>(frame.size() * 8));
        out.SetPos(static_cast<uint32_t>(frame.size() * 8));
        return usbPort->Send(&protocol, out);
    }

    PluggedDevice instrument;
    std::unique_ptr<CPortUSB> usbPort;
    std::unique_ptr<RecordingProtocol> control;
    std::unique_ptr<RecordingProtocol> imageTransfer;
};

}  // namespace

// USB codes move up by 12: 1 becomes 13, 32 becomes 44. Code 25 shares 36 with 24, and 33, 34 and
// unknown codes such as -1 share 45. The way back is therefore not exact: 25 returns as 24 and 33
// as 34, and port codes outside the range, 12 or 50, also give 34. The detail passes through
// unchanged.
TEST(PortErrorCodes, USBResultsMapIntoThePortsRange)
{
    const std::pair<int32_t, uint32_t> cases[] = {{0, 0},   {1, 13},  {8, 20},  {23, 35}, {24, 36}, {25, 36},
                                                  {26, 38}, {32, 44}, {33, 45}, {34, 45}, {-1, 45}};
    for (const auto& [code, mapped] : cases) {
        const CPortError error = Dromund::Port::ToPortError({code, 5});
        EXPECT_EQ(mapped, error.code) << "USB result " << code;
        EXPECT_EQ(5u, error.detail);
    }
    const std::pair<uint32_t, int32_t> back[] = {{0, 0},   {13, 1},  {20, 8},  {35, 23}, {36, 24}, {37, 24},
                                                 {38, 26}, {44, 32}, {45, 34}, {50, 34}, {12, 34}};
    for (const auto& [code, result] : back)
        EXPECT_EQ(USBResult({result, 5}), Dromund::Port::ToUSBResult({code, 5})) << "port code " << code;
}

// Port code 20 is USB result 8, the failed write, and its detail is appended as system text. Code
// 2 lies below the USB range and has a text of its own.
TEST_F(PortTest, PortErrorTextsAreTheUSBResultTexts)
{
    MakePort(true);
    EXPECT_EQ("Bulk pipe write failed: " + SystemText(EIO), usbPort->GetErrorText({20, EIO}));
    EXPECT_EQ("Unknown result", usbPort->GetErrorText({37, 0}));
    EXPECT_EQ("Unknown result", usbPort->GetErrorText({50, 0}));
    EXPECT_EQ("Message CRC error", usbPort->GetErrorText({2, 0}));
}

TEST_F(PortTest, AnOpenPortAnswersFromItsDevice)
{
    OpenPort();
    EXPECT_TRUE(usbPort->IsOpen());
    EXPECT_EQ(0xC000u, usbPort->GetMaxMessageSize());
    ASSERT_NE(nullptr, usbPort->GetDeviceInfo());
    EXPECT_EQ(362, usbPort->GetDeviceInfo()->GetVendorValue5());
}

// A caller has to expect both answers: a passive port returns an empty info object, while a port
// that is waiting for a device returns a null pointer.
TEST_F(PortTest, WithoutAStreamThePortKnowsNothingAndWaitingItKnowsNoDevice)
{
    MakePort(true);
    EXPECT_FALSE(usbPort->IsOpen());
    const CUSBDeviceInfo* empty = usbPort->GetDeviceInfo();
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->GetProductId());
    EXPECT_EQ(0, empty->GetInterfaceFunction());
    EXPECT_EQ(0u, empty->GetBufferSize());
    EXPECT_EQ("", empty->GetDescription());
    EXPECT_EQ(0u, usbPort->GetMaxMessageSize());

    control.reset();
    imageTransfer.reset();
    MakePort(false);
    EXPECT_FALSE(usbPort->IsOpen());
    EXPECT_EQ(nullptr, usbPort->GetDeviceInfo());
}

TEST_F(PortTest, ARegisteredProtocolHearsOfAnOpenDeviceAtOnceUnlessThePortIsPassive)
{
    OpenPort();
    {
        // The inner block destroys this protocol before the port it is registered with is reset
        // below.
        RecordingProtocol late(usbPort.get(), 6, 1);
        EXPECT_EQ(std::vector<std::string>{"connect"}, late.log);
    }

    control.reset();
    imageTransfer.reset();
    usbPort.reset();
    MakePort(true);
    // The instrument is still plugged in, so the passive port counts as open at once, and yet a
    // protocol registering with it is not told.
    ASSERT_TRUE(usbPort->IsOpen());
    RecordingProtocol passiveLate(usbPort.get(), 6, 1);
    EXPECT_TRUE(passiveLate.log.empty());
}

// A port made while its instrument is connected already (several updated
// at once, or one plugged in before the program started) finds it at once:
// each protocol hears of it once, not at registration and again when the
// opening comes round.
TEST_F(PortTest, AProtocolHearsOfADeviceThatWasThereBeforeThePortOnce)
{
    // OpenPort is not used because it clears the very log lines this test is about.
    instrument = PlugQuietInstrument();
    MakePort();
    ASSERT_TRUE(WaitForOwner("port opened Aurin Tessaly"));
    EXPECT_EQ(std::vector<std::string>{"connect"}, control->log);
    EXPECT_EQ(std::vector<std::string>{"connect"}, imageTransfer->log);
}

TEST_F(PortTest, AFrameWithAWrongLengthReachesEveryProtocolAsCode3)
{
    OpenPort();
    std::vector<uint8_t> frame = MakeFrame(7, 0, 0, {});
    // The length field now says 19 while the number of bytes sent stays the same. The frame was
    // addressed to protocol 7, but the error goes to both protocols.
    frame[3] = 19;
    instrument.device->QueueBulkIn(frame);
    ASSERT_TRUE(WaitForOwner("port error Buffer size error"));
    EXPECT_EQ(std::vector<std::string>{"error 3/0"}, control->log);
    EXPECT_EQ(std::vector<std::string>{"error 3/0"}, imageTransfer->log);
}

TEST_F(PortTest, AReceivedFrameGoesToItsProtocol)
{
    OpenPort();
    instrument.device->QueueBulkIn(MakeFrame(2, 4, 1, {1, 2, 3}));
    ASSERT_TRUE(WaitFor([&] { return !imageTransfer->log.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"receive 2/4/1 len 3"}, imageTransfer->log);
    EXPECT_TRUE(control->log.empty());
}

// The events are made by hand and given straight to a port without a device. Protocols hear of the
// failure before ProcessEvent returns; the owner's event needs the event loop. The first number is
// the mapped port code, the second the errno value: a read failing with EIO gives "error 19/5".
TEST_F(PortTest, TransferFailuresBecomePortErrorsWithTheSystemErrorAsDetail)
{
    MakePort(true);
    struct Case {
        wxEventType type;
        USBResult result;
        std::string protocolLine;
        std::string ownerLine;
    };
    const Case cases[] = {
        {EVT_USB_READ, {ResultReadFailed, EIO}, "error 19/5", "port error Bulk pipe read failed: " + SystemText(EIO)},
        {EVT_USB_WRITTEN,
         {ResultWriteFailed, EPIPE},
         "error 20/32",
         "port error Bulk pipe write failed: " + SystemText(EPIPE)},
        {EVT_USB_INTERRUPT,
         {ResultInterruptFailed, EIO},
         "error 21/5",
         "port error Interrupt pipe read failed: " + SystemText(EIO)},
        {EVT_USB_STREAM_ERROR,
         {ResultPostFailed, EAGAIN},
         "error 26/11",
         "port error PostMessage failed: " + SystemText(EAGAIN)},
    };
    for (const Case& c : cases) {
        Clear(*control);
        CIOEvent event(c.type, 0);
        event.SetResult(c.result);
        usbPort->ProcessEvent(event);
        EXPECT_EQ(std::vector<std::string>{c.protocolLine}, control->log);
        EXPECT_TRUE(WaitForOwner(c.ownerLine)) << c.ownerLine;
    }
}

TEST_F(PortTest, OnlyAProtocolStillRegisteredHearsThatItsWriteCompleted)
{
    OpenPort();
    const int32_t sequence = SendFrom(*control);
    ASSERT_GE(sequence, 0);
    ASSERT_TRUE(WaitFor([&] { return !control->log.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"sent " + std::to_string(sequence)}, control->log);

    // The write is held so that it is certainly unfinished when the protocol unregisters.
    // Releasing it first could deliver the "sent" line while the protocol is still on the list.
    instrument.device->HoldWrites(true);
    ASSERT_GE(SendFrom(*imageTransfer), 0);
    usbPort->Unregister(imageTransfer.get());
    instrument.device->ReleaseHeldWrites(0);
    TestSupport::RunEventLoopFor(50ms);
    EXPECT_TRUE(imageTransfer->log.empty()) << imageTransfer->log.front();
}

// Send and SendSync report the same failure in their own ways, -1 and 1, and both tell the
// protocol "error 20/19": write failed, ENODEV. Two calls make two lines, and the owner's log is
// cleared for each kind of port so that its count starts at zero.
TEST_F(PortTest, SendingWithoutADeviceIsAFailedWriteThatNeverStarts)
{
    for (bool passive : {true, false}) {
        control.reset();
        imageTransfer.reset();
        MakePort(passive);
        owner.lines.clear();
        EXPECT_EQ(-1, SendFrom(*control));
        std::vector<uint8_t> frame = MakeFrame(7, 0, 0, {});
        Kappel::CBitStreamO out(frame.data(), static_cast<int32_t>(frame.size() * 8));
        EXPECT_EQ(1, usbPort->SendSync(control.get(), out));
        EXPECT_EQ((std::vector<std::string>{"error 20/19", "error 20/19"}), control->log) << passive;
        EXPECT_TRUE(
            WaitFor([&] { return owner.Count("port error Bulk pipe write failed: " + SystemText(ENODEV)) == 2; }));
    }
}

TEST_F(PortTest, ADeviceHeldByAnotherProgramIsRetriedOnceThenAccessIsDenied)
{
    MakePort();
    // This second log sits ahead of the port in the chain. It sees the busy event that the port
    // then keeps to itself, which is why the owner's log must not contain it.
    CEventLog head;
    factory->AddListener(&head);
    PluggedDevice held = PlugWinUSB(bus);
    held.device->SetOpenError(EBUSY);
    Scan();
    const auto busyAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForOwner("access denied 0: Access denied"));
    const auto waited = std::chrono::steady_clock::now() - busyAt;
    // The port waits about half a second before its second attempt, and access is denied after
    // that one fails too. The 600 ms that follow would show a further attempt.
    EXPECT_GE(waited, 450ms);
    TestSupport::RunEventLoopFor(600ms);
    EXPECT_EQ(1u, head.Count("device busy 0: Device already opened by another application"));
    EXPECT_EQ(1u, owner.Count("access denied 0: Access denied"));
    EXPECT_FALSE(owner.Saw("device busy 0: Device already opened by another application"));
    // The log is a local variable, so it has to leave the chain before it is destroyed.
    factory->RemoveListener(&head);
}

// There is no second attempt here: the first busy answer already becomes "access denied", and the
// time afterwards shows that it is not repeated.
TEST_F(PortTest, APassivePortReportsABusyDeviceAtOnce)
{
    MakePort(true);
    PluggedDevice held = PlugWinUSB(bus);
    held.device->SetOpenError(EBUSY);
    Scan();
    ASSERT_TRUE(WaitForOwner("access denied 0: Access denied"));
    TestSupport::RunEventLoopFor(600ms);
    EXPECT_EQ(1u, owner.Count("access denied 0: Access denied"));
}

TEST_F(PortTest, AnInstrumentPluggedInAgainIsOpenedAgain)
{
    OpenPort();
    bus.Detach(instrument.path);
    Scan();
    ASSERT_TRUE(WaitForOwner("port closed"));
    EXPECT_EQ(std::vector<std::string>{"disconnect"}, control->log);
    EXPECT_FALSE(usbPort->IsOpen());

    // Without this the wait below would be satisfied by the "port opened" line of the first
    // connection. The protocol's log is kept, so it shows the disconnect and the new connect in
    // order.
    owner.lines.clear();
    instrument = PlugQuietInstrument();
    ASSERT_TRUE(WaitForOwner("port opened Aurin Tessaly"));
    EXPECT_EQ((std::vector<std::string>{"disconnect", "connect"}), control->log);
    EXPECT_TRUE(usbPort->IsOpen());
}

// Both instruments have the same product ID and text, so the slot number is what tells them apart:
// the port moves from slot 0 to slot 1. Slot 0 still counts as in use right after Reconnect
// returns.
TEST_F(PortTest, ReconnectGivesTheCurrentDeviceUpForAnother)
{
    OpenPort();
    PluggedDevice second = PlugQuietInstrument();
    owner.lines.clear();
    ASSERT_TRUE(usbPort->Reconnect());
    EXPECT_TRUE(factory->GetManager().GetDeviceInfo(0)->IsInUse());
    ASSERT_TRUE(WaitForOwner("port opened Aurin Tessaly"));
    EXPECT_EQ(1, usbPort->GetDeviceInfo()->GetSlot());
}

// Everything is checked without running the event loop, so Close must have told the protocols and
// closed the device file by the time it returns.
TEST_F(PortTest, ClosingDisconnectsTheProtocolsAndTheDevice)
{
    OpenPort();
    usbPort->Close();
    EXPECT_EQ(std::vector<std::string>{"disconnect"}, control->log);
    EXPECT_FALSE(usbPort->IsOpen());
    EXPECT_FALSE(instrument.device->IsOpen());
}

TEST_F(PortTest, AnOperationFromAnotherThreadStopsTheProgramInDebugBuilds)
{
    if (!Platform::kThreadRulesChecked)
        GTEST_SKIP() << "release builds do not check the thread rules";
    MakePort(true);
    TestSupport::ExpectStopsOnAnotherThread([this] { usbPort->Close(); }, "CPortUSB::Close");
}
