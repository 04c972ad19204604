// Several instruments on one simulated bus: all updated at once, each
// decided on its own, and an instrument that comes back from its restarts on
// other ports of the bus, followed by its serial number in a batch and in a
// window's session.
#include "BatchRun.h"
#include "SimulatedBus.h"

#include "engine/UpdateEngine.h"
#include "session/UpdateSession.h"
#include "tests/support/RecordedView.h"

#include <set>

namespace {

class SeveralInstruments : public BatchRun<CSimulatedBus> {};

TEST_F(SeveralInstruments, FourSoundInstrumentsAreUpdatedAtOnce)
{
    Run("instruments=4");
    ExpectOnlyTheFaultyOneFailed(0);
}

// One runs the image's OS already, one an older and one a newer one: each
// is decided on its own, and only the one left older than it could be is
// named as not updated.
TEST_F(SeveralInstruments, EachInstrumentRunningItsOwnOSIsDecidedOnItsOwn)
{
    Run("instruments=3,os-version=108.362@1,os-version=109.400@3");
    ASSERT_EQ(3u, view.ended->rows.size()) << Said();
    EXPECT_EQ(Kind::UpToDate, view.ended->rows[0].outcome.kind);
    EXPECT_EQ(Kind::Updated, view.ended->rows[1].outcome.kind);
    EXPECT_EQ(Kind::RefusedOlder, view.ended->rows[2].outcome.kind);
    ExpectTheImageIn(2);
    bus->Inspect(3, [](const Sim::CSimInstrument& newer) {
        EXPECT_EQ(0u, newer.RebootCount());
        EXPECT_EQ(109u, newer.RunningVersion().version);
    });
    EXPECT_EQ(1, view.ended->exitCode);
    EXPECT_EQ(std::vector<std::string>{"TSY-0245-0003"}, view.ended->failed);
}

// A room larger than the USB layer's 20 device slots: the 20 it sees are
// updated, and the batch says, when it takes them and at its end, that 2
// more were left out, and does not end as if all were done. With the
// realistic restarts, the first instruments have left their slots to
// restart by the time the batch stops taking.
TEST_F(SeveralInstruments, DevicesBeyondTheSlotsAreSaidToBeLeftOut)
{
    Run("instruments=22");
    ASSERT_EQ(20u, view.ended->rows.size()) << Said();
    for (const BatchRow& row : view.ended->rows)
        EXPECT_EQ(Kind::Updated, row.outcome.kind) << row.serialNumber;
    EXPECT_NE(view.texts.end(),
              std::find(view.texts.begin(), view.texts.end(),
                        "Warning: more devices are connected than this program takes at once (20): 2 left out. "
                        "Update them after these."))
        << Said();
    EXPECT_NE(std::string::npos, view.ended->text.find("2 more devices were connected and left out: update them now."))
        << view.ended->text;
    EXPECT_EQ(1, view.ended->exitCode);
}

// One instrument held by another program and one that does not identify
// itself: neither is taken for an update, each is named once, by its path,
// with why and what to do, and the one sound instrument is updated.
TEST_F(SeveralInstruments, AnInstrumentInUseAndOneThatDoesNotIdentifyItselfAreEachNamedOnceWithWhy)
{
    Run("instruments=3,busy@2,identify-fail@3,reboot-ms=0");
    ASSERT_EQ(3u, view.ended->rows.size()) << Said();
    EXPECT_EQ("TSY-0245-0001", view.ended->rows[0].serialNumber);
    EXPECT_EQ(Kind::Updated, view.ended->rows[0].outcome.kind);
    std::set<Kind> unreachable;
    for (size_t row = 1; row < 3; ++row) {
        const BatchRow& device = view.ended->rows[row];
        EXPECT_EQ("", device.serialNumber) << device.path;
        unreachable.insert(device.outcome.kind);
        EXPECT_EQ(1, std::count(view.texts.begin(), view.texts.end(), device.outcome.reason))
            << device.outcome.reason << "\n"
            << Said();
        EXPECT_NE(view.texts.end(), std::find(view.texts.begin(), view.texts.end(), device.outcome.nextStep));
    }
    EXPECT_EQ((std::set<Kind>{Kind::InUse, Kind::NotIdentified}), unreachable);
    EXPECT_EQ(2u, view.ended->failed.size());
    EXPECT_EQ(1, view.ended->exitCode);
}

// The port a connection is at: "sim-usb:1-PORT:ADDRESS:1.0".
std::string PortOf(const std::string& connection)
{
    const size_t at = connection.find("sim-usb:1-");
    return at == std::string::npos ? "" : connection.substr(at + 10, connection.find(':', at + 10) - at - 10);
}

// Instrument 2 comes back from each restart on a port nothing was plugged
// into, while the others come back on their own, restarting at the same
// time: each session takes only its own instrument, and all are updated.
TEST_F(SeveralInstruments, InABatchAnInstrumentBackOnAnotherPortIsStillItself)
{
    Run("instruments=3,moved-port@2");
    ExpectOnlyTheFaultyOneFailed(0);
    std::set<std::string> ports;
    for (uint32_t number = 1; number <= 3; ++number) {
        const std::string serial = Sim::SimIdentity::Numbered(number).serialNumber;
        const std::vector<std::string> connections = ConnectionsOf(number);
        ASSERT_EQ(3u, connections.size()) << "found, then back twice";
        for (size_t index = 0; index < connections.size(); ++index) {
            EXPECT_EQ(0u, connections[index].rfind(serial + " at ", 0)) << connections[index];
            const bool moved = number == 2 && index > 0;
            if (moved)
                ports.insert(PortOf(connections[index]));
            else
                EXPECT_EQ(std::to_string(number), PortOf(connections[index])) << connections[index];
        }
    }
    EXPECT_EQ((std::set<std::string>{"4", "5"}), ports) << "a new port after each restart";
}

// The window's session takes the first instrument of two, and follows it by
// its serial number once Update is pressed: back from its restarts on new
// ports, while the other one is plugged in again during each restart, it is
// the one updated, and the other is never written.
TEST_F(SeveralInstruments, AWindowsUpdateFollowsItsInstrumentToAnotherPort)
{
    Sim::SimSettings base;
    base.rebootMs = 100;
    const Sim::SimBusSettingsResult parsed =
        Sim::ParseSimBusSettings("instruments=2,moved-port@1,reboot-ms=600@1", base);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    auto made = std::make_unique<CSimulatedBus>(parsed.bus);
    CSimulatedBus& simulated = *made;
    TestSupport::RecordedView window;
    CUpdateSession session(window, Settings(), std::move(made));
    session.Start();
    ASSERT_TRUE(TestSupport::RunEventLoopUntil(
        [&] { return session.Engine()->GetState() == CUpdateEngine::Idle && window.enabled; }, kRunLimit))
        << window.Said();
    ASSERT_TRUE(session.StartUpdate());
    int awaited = CUpdateEngine::Idle;
    ASSERT_TRUE(TestSupport::RunEventLoopUntil(
        [&] {
            const int state = session.Engine()->GetState();
            const bool restarting =
                state == CUpdateEngine::AwaitUpdateModeReconnect || state == CUpdateEngine::AwaitFinalReconnect;
            if (restarting && state != awaited) {
                awaited = state;
                simulated.Replug(2);
            }
            return !window.outcomes.empty();
        },
        kRunLimit))
        << window.Said();
    EXPECT_EQ(CUpdateEngine::AwaitFinalReconnect, awaited) << "replugged during both restarts";
    EXPECT_EQ(Kind::Updated, window.outcomes.front().kind) << window.Said();

    const std::vector<std::string> connections = Connections(window.outcomes.front().logPath);
    ASSERT_EQ(3u, connections.size());
    EXPECT_EQ("1", PortOf(connections[0])) << connections[0];
    EXPECT_EQ("3", PortOf(connections[1])) << connections[1];
    EXPECT_EQ("4", PortOf(connections[2])) << connections[2];
    for (const std::string& connection : connections)
        EXPECT_EQ(0u, connection.rfind("TSY-0245-0001 at ", 0)) << connection;

    // What the window shows as its instrument was never the other one.
    ASSERT_FALSE(window.connected.empty());
    EXPECT_EQ("TSY-0245-0001 of 2", window.connected.back());
    for (const std::string& told : window.connected)
        EXPECT_EQ(std::string::npos, told.find("TSY-0245-0002")) << told;

    bus = &simulated;
    ExpectTheImageIn(1);
    simulated.Inspect(2, [&](const Sim::CSimInstrument& other) {
        EXPECT_EQ(0u, other.RebootCount());
        EXPECT_EQ(107u, other.RunningVersion().version);
        EXPECT_EQ(0u, other.Flash().LastTransferLength());
    });
}

}  // namespace
