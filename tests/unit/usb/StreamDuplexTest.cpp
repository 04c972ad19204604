/*
 * Checks how device events travel through the listener chain and how streams act on them. The
 * chain is tested alone first, then through the factory, whose streams bind to a device already
 * present or to a later arrival. A stream comes before the port log and the port log before the
 * owner log, so a line missing further down shows that the event was consumed on the way. Events
 * are delivered by the event loop, which is why tests call in from a worker thread, join it and
 * then run the loop.
 */
#include "FactoryFixture.h"

#include "usb/streams/EventHandlerEx.h"
#include "usb/streams/USBEventTypes.h"

#include "tests/support/ThrownBy.h"

#include <cerrno>
#include <thread>

using namespace Dromund::USB;
using namespace UsbTest;
using TestSupport::ThrownBy;

namespace {

// Records which handler saw an event, in order, and passes it on.
class CNamedHandler : public wxEvtHandler {
public:
    CNamedHandler(std::string name, std::vector<std::string>& seen) : name(std::move(name)), seen(seen)
    {
        Bind(EVT_USB_DEVICE_ADDED, [this](CEvent& event) {
            // this-> is needed, because plain seen and name would mean the constructor's
            // parameters, which the lambda does not capture.
            this->seen.push_back(this->name);
            // Without Skip wx would treat the event as handled and the next handler would not see
            // it.
            event.Skip();
        });
    }

private:
    std::string name;
    std::vector<std::string>& seen;
};

}  // namespace

TEST(ListenerChain, NewestListenerFirstOwnerLastAndRemovalRelinks)
{
    TestSupport::StartWx();
    std::vector<std::string> seen;
    CNamedHandler owner("owner", seen), first("first", seen), second("second", seen), third("third", seen);
    Dromund::CEventHandlerEx poster(-1);
    // The target is the fixed end of the chain; listeners are put in front of it.
    poster.SetTarget(&owner);
    poster.AddListener(&first);
    poster.AddListener(&second);
    poster.AddListener(&third);

    auto postAndRun = [&] {
        seen.clear();
        CEvent event(EVT_USB_DEVICE_ADDED, 0);
        poster.PostEvent(event);
        // The owner is last in the chain, so once its name is there the other handlers have had
        // the event. After 2 s the partial list is returned and the comparison fails.
        TestSupport::RunEventLoopUntil([&] { return !seen.empty() && seen.back() == "owner"; }, 2s);
        return seen;
    };
    EXPECT_EQ((std::vector<std::string>{"third", "second", "first", "owner"}), postAndRun());

    // Removes from the middle, so third must now lead to first. The second call finds nothing to
    // remove and says so.
    EXPECT_TRUE(poster.RemoveListener(&second));
    EXPECT_FALSE(poster.RemoveListener(&second));
    EXPECT_EQ((std::vector<std::string>{"third", "first", "owner"}), postAndRun());
    EXPECT_TRUE(poster.RemoveListener(&third));
    EXPECT_EQ((std::vector<std::string>{"first", "owner"}), postAndRun());
    // A removed handler must not keep a link into the chain it has left.
    EXPECT_EQ(nullptr, second.GetNextHandler());
    EXPECT_TRUE(poster.RemoveListener(&first));
}

TEST(ListenerChain, PostedEventsCarryThePostersId)
{
    TestSupport::StartWx();
    int id = 0;
    wxEvtHandler owner;
    owner.Bind(EVT_USB_DEVICE_REMOVED, [&](CEvent& event) { id = event.GetId(); });
    Dromund::CEventHandlerEx poster(-1);
    poster.SetTarget(&owner);
    CEvent event(EVT_USB_DEVICE_REMOVED, 3);
    // The poster was built with -1 and replaces this id, so the owner must not see 17. The initial
    // 0 means "nothing arrived yet", which works because -1 differs from it.
    event.SetId(17);
    poster.PostEvent(event);
    ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return id != 0; }, 2s));
    EXPECT_EQ(-1, id);
}

TEST_F(FactoryTest, AnUnboundStreamOpensAMatchingArrivalAndConsumesIt)
{
    std::unique_ptr<CStreamDuplex> stream = factory->CreateStream(Filter(56), &port, -1, false);
    ASSERT_TRUE(stream);
    EXPECT_EQ(kNoSlot, stream->GetSlot());
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_EQ(nullptr, stream->GetDeviceInfo());

    PluggedDevice instrument = PlugAndScan();
    // With an answer to every frame, closing the stream does not have to wait.
    instrument.model->ReplyToEveryFrame(Bytes({0xAA}));
    ASSERT_TRUE(WaitForPort("stream opened 0"));
    EXPECT_TRUE(stream->IsOpen());
    EXPECT_EQ("Aurin Tessaly", stream->GetDeviceInfo()->GetDescription());
    // An absent line cannot be waited for, so the loop gets 20 ms in which a leaked arrival would
    // show.
    TestSupport::RunEventLoopFor(20ms);
    EXPECT_FALSE(port.Saw("device added 0"));
    EXPECT_FALSE(owner.Saw("device added 0"));
}

TEST_F(FactoryTest, AnArrivalThatDoesNotMatchGoesOnToPortAndOwner)
{
    std::unique_ptr<CStreamDuplex> stream = factory->CreateStream(Filter(99), &port, -1, false);
    PlugAndScan();
    ASSERT_TRUE(WaitForOwner("device added 0"));
    // No wait is needed here: the port log comes before the owner, whose line has already arrived.
    EXPECT_TRUE(port.Saw("device added 0"));
    EXPECT_EQ(kNoSlot, stream->GetSlot());
}

TEST_F(FactoryTest, AnInactiveStreamConsumesArrivalsWithoutBindingAndPostsNoErrors)
{
    std::unique_ptr<CStreamDuplex> stream = factory->CreateStream(Filter(56), &port, -1, false);
    stream->SetActive(false);
    PlugAndScan();
    // Reports the error from a second thread, as a device's callbacks do. After the join an event,
    // had one been posted, would already be in the queue when the loop runs.
    std::thread worker([&] { stream->OnStreamError({ResultReadFailed, EIO}); });
    worker.join();
    TestSupport::RunEventLoopFor(50ms);
    EXPECT_EQ(kNoSlot, stream->GetSlot());
    EXPECT_TRUE(port.lines.empty()) << port.lines.front();
    EXPECT_TRUE(owner.lines.empty()) << owner.lines.front();
}

TEST_F(FactoryTest, UnpluggingAnOpenStreamClosesItThenRemovesTheDevice)
{
    PluggedDevice instrument = PlugAndScan();
    ASSERT_TRUE(WaitForOwner("device added 0"));
    // Drops "device added 0", which came before the stream existed, so that the list below can be
    // compared exactly.
    port.lines.clear();
    std::unique_ptr<CStreamDuplex> stream = factory->CreateStream(Filter(56), &port, -1, false);
    // The instrument was already known, so CreateStream binds to it at once, without the event
    // loop.
    ASSERT_EQ(0, stream->GetSlot());
    ASSERT_TRUE(stream->IsOpen());
    ASSERT_TRUE(WaitForPort("stream opened 0"));

    bus.Detach(instrument.path);
    Scan();
    ASSERT_TRUE(WaitForOwner("device removed 0"));
    // The order matters to listeners: the stream has closed before they hear that its device is
    // gone.
    EXPECT_EQ((std::vector<std::string>{"stream opened 0", "stream closed 0", "device removed 0"}), port.lines);
    EXPECT_EQ(kNoSlot, stream->GetSlot());
    EXPECT_FALSE(stream->IsOpen());
}

TEST_F(FactoryTest, ReadDataTravelsAsTheEventsOwnCopy)
{
    std::unique_ptr<CStreamDuplex> stream = factory->CreateStream(Filter(56), &port, -1, false);
    std::vector<uint8_t> received;
    port.Bind(EVT_USB_READ,
              [&](CIOEvent& event) { received.assign(event.GetData(), event.GetData() + event.GetLength()); });
    std::vector<uint8_t> buffer(CUSBMan::kBufferSize, 0x5A);
    std::thread worker([&] { stream->OnReadData({ResultSuccess, 0}, buffer.data(), buffer.size()); });
    worker.join();
    // Overwrites the source after the event was posted but before the loop delivers it. An event
    // that only pointed at the buffer would now yield zeros instead of 0x5A.
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ASSERT_TRUE(WaitFor([&] { return !received.empty(); }));
    EXPECT_EQ(std::vector<uint8_t>(CUSBMan::kBufferSize, 0x5A), received);
}

TEST_F(FactoryTest, ManagerErrorsReachTheOwnerAsDeviceEvents)
{
    struct Case {
        USBResult result;
        std::string line;
    };
    // OnError gets no slot, so 255 stands in its place. A busy device has its own kind of line,
    // and with system error 0 no system text follows.
    const Case cases[] = {
        {{ResultEnumerationFailed, EIO}, "device error 255: BuildDeviceList failed: Input/output error"},
        {{ResultDeviceBusy, 0}, "device busy 255: Device already opened by another application"},
        {{ResultUndefinedProductType, 0}, "device error 255: Undefined product type"},
    };
    for (const Case& c : cases) {
        std::thread worker([&] { factory->OnError(c.result); });
        worker.join();
        EXPECT_TRUE(WaitForOwner(c.line)) << c.line;
    }
}

TEST_F(FactoryTest, APassiveSearchWithoutAFreeMatchingDeviceFindsNothing)
{
    EXPECT_EQ(nullptr, factory->CreateStream(Filter(56), &port, -1, true));
    PlugAndScan();
    // A matching device that is in use counts as none for the search. The passive call then
    // returns null, while the other returns a stream that waits without a slot.
    factory->MarkDeviceInUse(0);
    EXPECT_EQ(nullptr, factory->CreateStream(Filter(56), &port, -1, true));
    std::unique_ptr<CStreamDuplex> waiting = factory->CreateStream(Filter(56), &port, -1, false);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(kNoSlot, waiting->GetSlot());
}

TEST_F(FactoryTest, TheSearchLooksBehindAGapLeftByARemovedDevice)
{
    PluggedDevice first = PlugAndScan();
    PluggedDevice second = PlugAndScan();
    second.model->ReplyToEveryFrame(Bytes({0xAA}));
    bus.Detach(first.path);
    Scan();
    // One device is left, but it sits in slot 1. A search that took this count as the upper end of
    // the slots would look at slot 0 only and miss it.
    ASSERT_EQ(1, factory->GetManager().GetKnownInterfaceCount());
    std::unique_ptr<CStreamDuplex> stream = factory->CreateStream(Filter(56), &port, -1, true);
    ASSERT_TRUE(stream);
    EXPECT_EQ(1, stream->GetSlot());
    EXPECT_TRUE(stream->IsOpen());
}

TEST_F(FactoryTest, ABoundStreamTakesTheFilterOfItsDevice)
{
    PluggedDevice instrument = PlugAndScan();
    instrument.model->ReplyToEveryFrame(Bytes({0xAA}));
    DeviceFilter any;
    any.productIds = {DeviceFilter::kAny};
    std::unique_ptr<CStreamDuplex> stream = factory->CreateStream(any, &port, -1, false);
    ASSERT_TRUE(stream->IsOpen());
    // Binding replaces the wildcard with the values of the device found, here product 56.
    EXPECT_EQ(std::vector<int32_t>{56}, stream->GetFilter().productIds);
    EXPECT_EQ(0, stream->GetFilter().interfaceFunction);
}

TEST_F(FactoryTest, AFailedOpenIsAStreamErrorAndTheStreamKeepsItsSlot)
{
    PluggedDevice instrument = PlugAndScan();
    // Set after the scan, so the device is already known under slot 0 and only the stream's own
    // open fails. ENOENT is 2, hence "1/2".
    instrument.device->SetOpenError(ENOENT);
    std::unique_ptr<CStreamDuplex> stream = factory->CreateStream(Filter(56), &port, -1, false);
    ASSERT_TRUE(WaitForPort("stream error 0: 1/2"));
    EXPECT_EQ(0, stream->GetSlot());
    EXPECT_FALSE(stream->IsOpen());
}

TEST_F(FactoryTest, WritesWithoutADeviceFailAsWrites)
{
    std::unique_ptr<CStreamDuplex> stream = factory->CreateStream(Filter(56), &port, -1, false);
    const uint8_t frame[18] = {};
    const USBResult noDevice{ResultWriteFailed, ENODEV};
    // Both writes throw their result instead of returning it, with the same code and ENODEV as for
    // a device that has gone.
    EXPECT_EQ(noDevice, ThrownBy([&] { stream->WriteAsync(frame, sizeof frame, 0); }));
    EXPECT_EQ(noDevice, ThrownBy([&] { stream->WriteSync(frame, sizeof frame); }));
}

TEST_F(FactoryTest, TheProcessKnowsItsFactoryWhileItLives)
{
    EXPECT_EQ(factory.get(), CFactory::Current());
    // The port log outlives the factory, so it is taken out of the chain first.
    factory->RemoveListener(&port);
    factory.reset();
    EXPECT_EQ(nullptr, CFactory::Current());
    // Leaves the fixture as it was found, with a living factory and the port log listening.
    factory = std::make_unique<CFactory>(&owner, -1, bus, bus);
    factory->AddListener(&port);
}
