// Which instruments a batch takes, and when each one's update starts: the
// simulated instruments plugged in one by one on one simulated bus.

#include "session/UpdateBatch.h"

#include "sim/bus/SimBus.h"
#include "sim/usb/SimUSBInstrument.h"
#include "tests/support/RecordedView.h"
#include "tests/support/WxEventLoop.h"
#include "tests/unit/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = SessionOutcome::Kind;
constexpr std::chrono::milliseconds kWaitLimit{15000};

// Instruments on one simulated bus, numbered from 1 as their serial numbers
// are, none plugged in until the test does it.
class CBusOfInstruments : public ISessionBackend {
public:
    explicit CBusOfInstruments(const std::vector<std::string>& settingsTexts)
    {
        for (size_t index = 0; index < settingsTexts.size(); ++index) {
            const Sim::SimSettingsResult parsed = Sim::ParseSimSettings(settingsTexts[index]);
            EXPECT_TRUE(parsed.ok) << parsed.error;
            Sim::SimIdentity identity;
            identity.serialNumber = SerialNumber(index + 1);
            instruments.push_back(std::make_unique<Sim::CSimUSBInstrument>(bus, parsed.settings, identity));
        }
    }

    static std::string SerialNumber(size_t number) { return "TSY-0245-000" + std::to_string(number); }

    Platform::USB::IUSBHost& Host() override { return bus; }
    Platform::IPowerNotices& Power() override { return bus; }

    void PlugIn(size_t number) { instruments[number - 1]->PlugIn(); }

private:
    Sim::CSimBus bus;
    std::vector<std::unique_ptr<Sim::CSimUSBInstrument>> instruments;
};

// What the batch showed: each instrument's session by serial number, the
// batch's own texts, its end.
class RecordedBatch : public IBatchView {
public:
    ISessionView& InstrumentView(const std::string& serialNumber, const std::string&) override
    {
        return instruments[serialNumber];
    }
    void BatchText(TextKind, const std::string& text) override { texts.push_back(text); }
    void BatchEnded(const BatchOutcome& ended) override { outcome = ended; }

    bool Said(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }

    std::map<std::string, TestSupport::RecordedView> instruments;
    std::vector<std::string> texts;
    std::optional<BatchOutcome> outcome;
};

// Each instrument's update starts as it is found, and one that ends at once
// (up to date) does not end the batch while others may still be taken: an
// instrument found within the settling time after the first is updated too,
// one plugged in after it is not.
TEST(BatchTaking, EachInstrumentStartsAsItIsFoundUntilTheSettlingTimeEnds)
{
    TestSupport::StartWx();
    RecordedBatch shown;
    SessionSettings settings;
    settings.image = EngineTest::MakeImage(108, 362, 200000);
    settings.frontEnd = "test";
    settings.waitSeconds = 10;
    // The second is still restarting when the settling time ends.
    auto* bus = new CBusOfInstruments({"os-version=108.362", "reboot-ms=1500", ""});
    CUpdateBatch batch(shown, settings, std::unique_ptr<ISessionBackend>(bus));
    const std::string first = CBusOfInstruments::SerialNumber(1);
    const std::string second = CBusOfInstruments::SerialNumber(2);
    const std::string third = CBusOfInstruments::SerialNumber(3);

    batch.Start();
    bus->PlugIn(1);
    ASSERT_TRUE(TestSupport::RunEventLoopUntil(
        [&] { return shown.instruments.count(first) == 1 && !shown.instruments[first].outcomes.empty(); }, kWaitLimit));
    EXPECT_EQ(Kind::UpToDate, shown.instruments[first].outcomes[0].kind);
    EXPECT_FALSE(batch.HasEnded());

    bus->PlugIn(2);
    ASSERT_TRUE(TestSupport::RunEventLoopUntil(
        [&] { return shown.instruments.count(second) == 1 && batch.IsUpdating(); }, kWaitLimit));
    const std::string taken = "2 instruments to update: " + first + ", " + second + ".";
    EXPECT_FALSE(shown.Said(taken)) << "the second started before the settling time ended";

    ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return shown.Said(taken); }, kWaitLimit));
    ASSERT_TRUE(batch.IsUpdating());
    bus->PlugIn(3);
    ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return shown.outcome.has_value(); }, kWaitLimit));
    EXPECT_EQ(0u, shown.instruments.count(third));
    ASSERT_EQ(2u, shown.outcome->rows.size());
    EXPECT_EQ(first, shown.outcome->rows[0].serialNumber);
    EXPECT_EQ(Kind::UpToDate, shown.outcome->rows[0].outcome.kind);
    EXPECT_EQ(second, shown.outcome->rows[1].serialNumber);
    EXPECT_EQ(Kind::Updated, shown.outcome->rows[1].outcome.kind);
    EXPECT_EQ(0, shown.outcome->exitCode);
}

}  // namespace
