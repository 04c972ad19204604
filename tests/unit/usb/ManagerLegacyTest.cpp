/*
 * Checks reads, writes and event records on a simulated legacy instrument with an event channel.
 * The fixture plugs it in and scans, which puts it in slot 0; each test then opens the port with a
 * recording listener, queues data or failures on the device, and runs the event loop until the
 * completions have reached that listener.
 */
#include "ManagerFixture.h"

#include <cerrno>

using namespace Dromund::USB;
using namespace UsbTest;

namespace {

constexpr size_t kTesseraRow = 3;  // a legacy class with an event channel
const USBResult kOk{ResultSuccess, 0};

class LegacyInstrument : public ManagerTest {
protected:
    LegacyInstrument()
    {
        instrument = PlugLegacy(bus, kTesseraRow, MakeLegacyInstrument());
        instrument.model->ReplyToEveryFrame(Bytes({0xAA}));
        Scan();
    }
    // The manager was given the address of stream, which is destroyed before the base class's
    // manager, so the port has to be closed here. A test may already have closed it, so this also
    // runs on a closed slot.
    ~LegacyInstrument() override { manager->ClosePort(0); }

    // Both halves matter: the count shows how many reads have begun, and the pending flag shows
    // that the latest has not ended. After one delivery the count is 2, one read from opening and
    // one re-armed.
    bool ReadPendingAgain(size_t reads)
    {
        return instrument.device->BulkReadsStarted() == reads && instrument.device->IsBulkReadPending();
    }

    PluggedDevice instrument;
    CStreamLog stream;
};

TEST_F(LegacyInstrument, ReadsAndWritesCompleteThroughTheCompletionQueue)
{
    manager->OpenPort(0, &stream);
    instrument.device->QueueBulkIn(Bytes({7, 8, 9}));
    ASSERT_TRUE(WaitFor([&] { return stream.Reads().size() == 1 && ReadPendingAgain(2); }));
    EXPECT_EQ(Bytes({7, 8, 9}), stream.Reads()[0].bytes);

    std::vector<uint8_t> frame = Bytes({1, 2, 3, 4, 5});
    int32_t sequence = manager->WriteAsync(0, frame.data(), frame.size(), 77);
    ASSERT_TRUE(WaitFor([&] { return stream.Writes().size() == 1; }));
    EXPECT_EQ(77u, stream.Writes()[0].userValue);
    EXPECT_EQ(sequence, stream.Writes()[0].sequence);

    // The synchronous write's completion reaches the listener too, with user
    // value 0.
    EXPECT_EQ(5u, manager->WriteSync(0, frame.data(), frame.size()));
    ASSERT_TRUE(WaitFor([&] { return stream.Writes().size() == 2; }));
    EXPECT_EQ(kOk, stream.Writes()[1].result);
    EXPECT_EQ(0u, stream.Writes()[1].userValue);
    EXPECT_EQ(5u, stream.Writes()[1].bytesWritten);
}

TEST_F(LegacyInstrument, EventRecordsArriveAsSixteenBytesAfterTheOldOnesWereDropped)
{
    instrument.device->QueueEventRecord(Bytes({0xEE}));  // from before the open
    manager->OpenPort(0, &stream);
    EXPECT_TRUE(instrument.device->HasRegisteredEvent());

    instrument.device->QueueEventRecord(Bytes({0x90, 0x40, 0x7F}));
    instrument.device->QueueEventRecord(std::vector<uint8_t>(16, 0x33));
    ASSERT_TRUE(WaitFor([&] { return stream.Interrupts().size() == 2; }));
    std::vector<CStreamLog::Data> records = stream.Interrupts();
    // A short record is filled up with zeros: three bytes sent arrive as those three followed by
    // 13 zeros.
    std::vector<uint8_t> padded(16, 0);
    padded[0] = 0x90;
    padded[1] = 0x40;
    padded[2] = 0x7F;
    EXPECT_EQ(padded, records[0].bytes);
    EXPECT_EQ(std::vector<uint8_t>(16, 0x33), records[1].bytes);

    instrument.device->FailEventRecords(EIO);
    instrument.device->QueueEventRecord(Bytes({1}));
    ASSERT_TRUE(WaitFor([&] { return stream.Interrupts().size() == 3; }));
    EXPECT_EQ(USBResult({ResultInterruptFailed, EIO}), stream.Interrupts()[2].result);
    EXPECT_TRUE(stream.Interrupts()[2].bytes.empty());

    manager->ClosePort(0);
    EXPECT_FALSE(instrument.device->HasRegisteredEvent());
    EXPECT_FALSE(instrument.device->IsOpen());
}

TEST_F(LegacyInstrument, AFailedReadCountsAsSuccessOnlyWhileOpening)
{
    instrument.device->FailNextBulkReads(EIO, 1);
    manager->OpenPort(0, &stream);
    // Read 1 failed during the open, yet read 2 was started and nothing was delivered.
    ASSERT_TRUE(WaitFor([&] { return ReadPendingAgain(2); }));
    EXPECT_TRUE(stream.Reads().empty());

    instrument.device->FailNextBulkReads(EIO, 1);
    instrument.device->QueueBulkIn(Bytes({1}));  // ends the outstanding read; the next one fails
    // Read 2 delivers its byte and read 3 fails. The 30ms that follow give an unwanted fourth read
    // time to show up.
    ASSERT_TRUE(WaitFor([&] { return instrument.device->BulkReadsStarted() == 3; }));
    TestSupport::RunEventLoopFor(30ms);
    EXPECT_EQ(3u, instrument.device->BulkReadsStarted()) << "the read loop ends after a failure";
    EXPECT_FALSE(instrument.device->IsBulkReadPending());
    EXPECT_EQ(1u, stream.Reads().size());
}

}  // namespace
