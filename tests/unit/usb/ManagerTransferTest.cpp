/*
 * Checks opening, bulk and interrupt reads, writes and closing on a simulated WinUSB instrument.
 * Most of the work happens on slot 0, which the OpenInstrument fixture scans and opens before each
 * of its tests; opening also starts the first bulk read, so read counts begin at 1. Completions
 * reach the recording listener only while the event loop runs, so tests wait for them with
 * WaitFor, while refused calls are caught at once as a thrown USBResult. Several tests measure
 * elapsed time, because the waits are part of the behaviour they check.
 */
#include "ManagerFixture.h"

#include "protocol/port/Crc16.h"

#include "platform/usb/USBHost.h"

#include "tests/support/ThrownBy.h"

#include <cerrno>
#include <optional>
#include <thread>

using namespace Dromund::USB;
using namespace UsbTest;
using TestSupport::ThrownBy;

namespace {

const USBResult kOk{ResultSuccess, 0};

class OpenInstrument : public ManagerTest {
protected:
    OpenInstrument()
    {
        instrument = PlugWinUSB(bus);
        Scan();
        manager->OpenPort(0, &stream);
    }
    ~OpenInstrument() override
    {
        // Answering the release message spares each test the half-second wait.
        instrument.model->ReplyToEveryFrame(Bytes({0xAA}));
        // Needed while stream still exists, since the manager was given its address. Some tests
        // have already closed the port or lost the device by now, so this also runs on a slot with
        // nothing open.
        manager->ClosePort(0);
    }

    bool ReadPendingAgain(size_t reads)
    {
        return instrument.device->BulkReadsStarted() == reads && instrument.device->IsBulkReadPending();
    }

    PluggedDevice instrument;
    CStreamLog stream;
};

TEST_F(OpenInstrument, BulkReadsAreDeliveredOneAfterAnotherAndReArmed)
{
    ASSERT_TRUE(manager->IsPortOpen(0));
    instrument.device->QueueBulkIn(Bytes({1, 2, 3}));
    instrument.device->QueueBulkIn(std::vector<uint8_t>(CUSBMan::kBufferSize, 0xAB));
    // Two reads delivered and a third outstanding: each completion has started the next read. The
    // second transfer fills the whole buffer, the largest size one read can return.
    ASSERT_TRUE(WaitFor([&] { return stream.Reads().size() == 2 && ReadPendingAgain(3); }));
    std::vector<CStreamLog::Data> reads = stream.Reads();
    EXPECT_EQ(kOk, reads[0].result);
    EXPECT_EQ(Bytes({1, 2, 3}), reads[0].bytes);
    EXPECT_EQ(CUSBMan::kBufferSize, reads[1].bytes.size());
}

TEST_F(OpenInstrument, InterruptDataIsDeliveredButNotAnEmptyTransfer)
{
    instrument.device->QueueInterrupt(Bytes({0x90, 0x3C, 0x7F}));
    instrument.device->QueueInterrupt({});
    // Sent after the empty transfer to show that reading goes on past it.
    instrument.device->QueueInterrupt(std::vector<uint8_t>(16, 0x55));
    ASSERT_TRUE(WaitFor([&] { return stream.Interrupts().size() == 2; }));
    // The extra 20ms give a wrongly delivered empty transfer time to appear before the count is
    // checked again.
    TestSupport::RunEventLoopFor(20ms);
    std::vector<CStreamLog::Data> interrupts = stream.Interrupts();
    ASSERT_EQ(2u, interrupts.size());
    EXPECT_EQ(Bytes({0x90, 0x3C, 0x7F}), interrupts[0].bytes);
    EXPECT_EQ(std::vector<uint8_t>(16, 0x55), interrupts[1].bytes);
}

TEST_F(OpenInstrument, ASecondReadWhileOneIsOutstandingIsRefused)
{
    std::vector<uint8_t> buffer(64);
    // The read started by opening the port is still outstanding, so this one is refused before it
    // reaches the device, and the device's count stays at 1.
    USBResult refused = ThrownBy([&] { manager->ReadAsync(0, buffer.data(), buffer.size()); });
    EXPECT_EQ(USBResult({ResultReadAlreadyPending, 0}), refused);
    EXPECT_EQ("Unable to start an async bulk read: A read already sent out", ResultText(refused));
    EXPECT_EQ(1u, instrument.device->BulkReadsStarted());
}

TEST_F(OpenInstrument, WritesUpToTheBufferSizeAreAcceptedAndLargerOnesRefused)
{
    std::vector<uint8_t> tooLarge(CUSBMan::kBufferSize + 1, 0x11);
    EXPECT_EQ(USBResult({ResultWriteFailed, 0}),
              ThrownBy([&] { manager->WriteAsync(0, tooLarge.data(), tooLarge.size(), 1); }));

    std::vector<uint8_t> largest(CUSBMan::kBufferSize);
    // The pattern runs through all 256 byte values before it repeats, so lost or shifted bytes
    // would show in the comparison.
    for (size_t i = 0; i < largest.size(); ++i)
        largest[i] = static_cast<uint8_t>(i * 7);
    int32_t sequence = manager->WriteAsync(0, largest.data(), largest.size(), 0xFEEDu);
    largest[0] ^= 0xFF;  // the caller's buffer is free once WriteAsync returns
    ASSERT_TRUE(WaitFor([&] { return stream.Writes().size() == 1; }));
    CStreamLog::Write done = stream.Writes()[0];
    EXPECT_EQ(kOk, done.result);
    EXPECT_EQ(CUSBMan::kBufferSize, done.bytesWritten);
    EXPECT_EQ(0xFEEDu, done.userValue);
    EXPECT_EQ(sequence, done.sequence);
    // A single frame: the refused oversized write never reached the device.
    ASSERT_EQ(1u, instrument.model->FramesReceived().size());
    std::vector<uint8_t> received = instrument.model->FramesReceived()[0];
    // The second XOR restores the first byte, 0 to 0xFF and back to 0, so the comparison is with
    // the data as it was when WriteAsync was called.
    largest[0] ^= 0xFF;
    EXPECT_EQ(largest, received);
}

TEST_F(OpenInstrument, WritesWaitForTheOutstandingOneAndShareOneSequenceCounter)
{
    PluggedDevice other = PlugWinUSB(bus);
    Scan();
    CStreamLog otherStream;
    manager->OpenPort(1, &otherStream);

    instrument.device->HoldWrites(true);
    std::vector<uint8_t> frame = Bytes({1, 2, 3, 4});
    int32_t first = manager->WriteAsync(0, frame.data(), frame.size(), 1);
    // The release has to come from a second thread, because this one is blocked inside the second
    // WriteAsync until the first write ends.
    std::thread device([&] {
        std::this_thread::sleep_for(50ms);
        instrument.device->ReleaseHeldWrites(0);
    });
    auto start = std::chrono::steady_clock::now();
    // Applies to later writes only; the first stays held until the thread releases it.
    instrument.device->HoldWrites(false);
    int32_t second = manager->WriteAsync(0, frame.data(), frame.size(), 2);
    // The thread started its 50ms just before the clock was read, so the limit leaves 10ms of
    // room.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
    device.join();
    int32_t third = manager->WriteAsync(1, frame.data(), frame.size(), 3);

    EXPECT_EQ(first + 1, second);
    // The third write goes to another port and still gets the next number: the counter belongs to
    // the manager, not to the slot.
    EXPECT_EQ(second + 1, third);
    ASSERT_TRUE(WaitFor([&] { return stream.Writes().size() == 2 && otherStream.Writes().size() == 1; }));
    EXPECT_EQ(1u, stream.Writes()[0].userValue);
    EXPECT_EQ(first, stream.Writes()[0].sequence);
    EXPECT_EQ(third, otherStream.Writes()[0].sequence);
    other.model->ReplyToEveryFrame(Bytes({0xAA}));
    // otherStream is local and the fixture closes slot 0 only, so slot 1 must be closed here
    // before its listener is destroyed.
    manager->ClosePort(1);
}

// The simulated device's writes have no time limit of their own.
TEST_F(OpenInstrument, AWriteThatNeverFinishesIsCancelledWhenTheNextOneHasWaitedSixSeconds)
{
    // Nothing releases this write, so only a cancel by the manager can end it.
    instrument.device->HoldWrites(true);
    std::vector<uint8_t> frame = Bytes({5, 6, 7});
    int32_t stuck = manager->WriteAsync(0, frame.data(), frame.size(), 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(USBResult({ResultWriteFailed, ETIMEDOUT}),
              ThrownBy([&] { manager->WriteAsync(0, frame.data(), frame.size(), 2); }));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 5900ms);
    EXPECT_LT(waited, 8000ms);

    // Only the stuck write is reported to the listener, as cancelled; the one that timed out was
    // refused by exception and gets no completion.
    ASSERT_TRUE(WaitFor([&] { return stream.Writes().size() == 1; })) << "the stuck write is reported";
    EXPECT_EQ(USBResult({ResultWriteFailed, ECANCELED}), stream.Writes()[0].result);
    EXPECT_EQ(stuck, stream.Writes()[0].sequence);
    instrument.device->HoldWrites(false);
    manager->WriteAsync(0, frame.data(), frame.size(), 3);
    ASSERT_TRUE(WaitFor([&] { return stream.Writes().size() == 2; })) << "the pipe takes writes again";
    EXPECT_EQ(kOk, stream.Writes()[1].result);
}

TEST_F(OpenInstrument, WriteSyncGivesUpWhileAnAsynchronousWriteIsOutstanding)
{
    instrument.device->HoldWrites(true);
    std::vector<uint8_t> frame = Bytes({9, 9});
    manager->WriteAsync(0, frame.data(), frame.size(), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ResultWriteFailed, ThrownBy([&] { manager->WriteSync(0, frame.data(), frame.size()); }).code);
    // The synchronous write waits for the pipe too, but for a far shorter time than the six
    // seconds of WriteAsync.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);

    instrument.device->ReleaseHeldWrites(EPIPE);
    ASSERT_TRUE(WaitFor([&] { return stream.Writes().size() == 1; }));
    // The error the device ended the write with reaches the listener unchanged.
    EXPECT_EQ(USBResult({ResultWriteFailed, EPIPE}), stream.Writes()[0].result);
    EXPECT_EQ(2u, manager->WriteSync(0, frame.data(), frame.size()));
}

TEST_F(OpenInstrument, ClosingSendsTheReleaseMessageAndDeliversNothingAfterwards)
{
    // Sixteen bytes of message followed by their CRC, high byte first: 0x47D3 is sent as 0x47,
    // 0xD3.
    const std::vector<uint8_t> release = Bytes({0, 0, 0, 0x12, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0x47, 0xD3});
    EXPECT_EQ(0x47D3, Kappel::Port::CalcCrc16(release.data(), 16));
    // The answer ends the outstanding read, so closing need not wait for it. It must not be
    // delivered, which the empty read list below confirms.
    instrument.model->ReplyToEveryFrame(Bytes({0xAA, 0xBB}));

    manager->ClosePort(0);
    EXPECT_FALSE(manager->IsPortOpen(0));
    EXPECT_FALSE(instrument.device->IsOpen());
    EXPECT_EQ(std::vector<std::vector<uint8_t>>{release}, instrument.model->FramesReceived());
    TestSupport::RunEventLoopFor(30ms);
    EXPECT_TRUE(stream.Reads().empty());
    EXPECT_TRUE(manager->HasDevice(0));

    manager->OpenPort(0, &stream);  // a closed slot opens again
    instrument.device->QueueBulkIn(Bytes({5}));
    ASSERT_TRUE(WaitFor([&] { return stream.Reads().size() == 1; }));
}

TEST_F(OpenInstrument, ClosingASilentDeviceWaitsAboutHalfASecondForTheRead)
{
    auto start = std::chrono::steady_clock::now();
    // Nothing answers the release message, so the outstanding read ends only when closing gives up
    // on it and aborts the pipes.
    manager->ClosePort(0);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 450ms);
    EXPECT_LT(waited, 2000ms);
    EXPECT_FALSE(instrument.device->IsBulkReadPending()) << "the pipes were aborted";
    EXPECT_TRUE(stream.Reads().empty());
}

TEST_F(OpenInstrument, AFailedReadEndsTheReadLoopWithoutDelivery)
{
    bus.Detach(instrument.path);
    TestSupport::RunEventLoopFor(30ms);
    EXPECT_TRUE(stream.Reads().empty());
    // Still the one read from opening: its failure neither reached the listener nor started
    // another.
    EXPECT_EQ(1u, instrument.device->BulkReadsStarted());

    Scan();
    EXPECT_EQ(1, stream.ClosedCount());
    EXPECT_EQ("removed 0", factory.Lines().back());
    EXPECT_FALSE(manager->HasDevice(0));
}

// The instrument's pipes with the first replaced by `replacement` (none: removed).
Sim::SimDeviceIdentity WithInterruptPipe(std::optional<Platform::USB::PipeInfo> replacement)
{
    // The change is made to a local copy of the identity. The interrupt pipe has to be first in
    // its list, or the wrong pipe would be replaced.
    Sim::SimDeviceIdentity identity = InstrumentIdentity();
    identity.pipes.erase(identity.pipes.begin());
    if (replacement)
        identity.pipes.insert(identity.pipes.begin(), *replacement);
    return identity;
}

TEST_F(ManagerTest, OpeningFailures)
{
    using Platform::USB::PipeType;
    // In USB endpoint addresses the top bit marks the IN direction, so 0x03 is an OUT pipe and
    // cannot supply interrupt data.
    const struct {
        const char* name;
        Sim::SimDeviceIdentity identity;
    } incompletePipes[] = {
        {"no interrupt pipe", WithInterruptPipe(std::nullopt)},
        {"an interrupt OUT pipe only", WithInterruptPipe(Platform::USB::PipeInfo{PipeType::Interrupt, 0x03, 16})},
    };
    for (const auto& device : incompletePipes) {
        PluggedDevice incomplete = PlugWinUSB(bus, MakeInstrument(device.identity));
        Scan();
        CStreamLog stream;
        EXPECT_EQ(ResultOpenFailed, ThrownBy([&] { manager->OpenPort(0, &stream); }).code) << device.name;
        EXPECT_FALSE(manager->IsPortOpen(0)) << device.name;
        EXPECT_FALSE(incomplete.device->IsOpen()) << device.name << ": the failed open released the device";
        // Detaching and scanning frees slot 0, so the next device lands there as well and
        // OpenPort(0) reaches it.
        bus.Detach(incomplete.path);
        Scan();
    }

    PluggedDevice held = PlugWinUSB(bus);
    Scan();
    CStreamLog stream;
    std::unique_ptr<Platform::USB::IDeviceFile> otherProgram;
    // Opened after the scan, so the manager found the device free and learns that it is busy only
    // when it opens the port.
    ASSERT_EQ(0, bus.Open(held.path, Platform::USB::OpenAccess::ReadWrite, &otherProgram));
    EXPECT_EQ(USBResult({ResultDeviceBusy, 0}), ThrownBy([&] { manager->OpenPort(0, &stream); }));
    EXPECT_TRUE(manager->GetDeviceInfo(0)->IsInUse());
    EXPECT_EQ("device error 0: 2/" + std::to_string(EBUSY), factory.Lines().back());

    // Slot 5 was never filled; using it must throw an ordinary result code, even with a null
    // buffer.
    EXPECT_EQ(ResultOpenFailed, ThrownBy([&] { manager->OpenPort(5, &stream); }).code);
    EXPECT_EQ(ResultWriteFailed, ThrownBy([&] { manager->WriteSync(5, nullptr, 0); }).code);
}

TEST_F(ManagerTest, AnInterruptOutPipeIsNeverReadForInterruptData)
{
    Sim::SimDeviceIdentity identity = InstrumentIdentity();
    // Added behind the regular pipes, so the identity now has interrupt pipes in both directions
    // and the manager has to choose by direction as well as by type.
    identity.pipes.push_back({Platform::USB::PipeType::Interrupt, 0x03, 16});
    PluggedDevice instrument = PlugWinUSB(bus, MakeInstrument(identity));
    Scan();
    CStreamLog stream;
    manager->OpenPort(0, &stream);
    instrument.device->QueueInterrupt(Bytes({0x90, 0x3C, 0x7F}));
    ASSERT_TRUE(WaitFor([&] { return stream.Interrupts().size() == 1; })) << "read from the interrupt IN pipe";
    EXPECT_EQ(Bytes({0x90, 0x3C, 0x7F}), stream.Interrupts()[0].bytes);
    // The listener is local, so the port is closed before the test ends; the answer set here
    // avoids the half-second wait.
    instrument.model->ReplyToEveryFrame(Bytes({0xAA}));
    manager->ClosePort(0);
}

}  // namespace
