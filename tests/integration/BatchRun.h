#pragma once

// Every instrument of a bus updated at once (--all) below the terminal: an
// update batch over a bus of simulated instruments, run to its end, written
// once for every bus. A test binary includes this header and derives its
// fixtures from BatchRun with its bus.

#include "FailureExpectations.h"

#include "engine/TimeoutHandler.h"
#include "protocol/it/ITBase.h"
#include "protocol/ui/UIBase.h"
#include "session/UpdateBatch.h"
#include "sim/instrument/SimInstrument.h"
#include "sim/instrument/SimSettings.h"

#include "tests/support/RecordedBatchView.h"
#include "tests/support/WxEventLoop.h"
#include "tests/unit/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Where in a sound update a frame fault strikes, counted over the requests
// the instrument receives (over its replies for crc), leaving out the
// display's, whose loss the update survives: the first (its versions asked
// for), the first and the last of the image transfer (after the restart into
// the update mode, before the one into the new OS), the last of all (the
// new OS's versions).
enum class FramePoint { First, TransferStart, TransferEnd, Last };

inline const char* FramePointName(FramePoint point)
{
    switch (point) {
    case FramePoint::First:
        return "first";
    case FramePoint::TransferStart:
        return "transfer_start";
    case FramePoint::TransferEnd:
        return "transfer_end";
    case FramePoint::Last:
        return "last";
    }
    return "";
}

// The number (from 1) of the frame at that point; 0 when there is none.
inline uint32_t FrameAt(FramePoint point, const std::vector<Sim::SimFrameKind>& frames)
{
    constexpr uint32_t kDisplay = Kappel::Protocol::UI::CUIBase::kProtocolId;
    constexpr uint32_t kTransfer = Kappel::Protocol::IT::CITBase::kProtocolId;
    std::vector<uint32_t> numbers;
    for (size_t index = 0; index < frames.size(); ++index) {
        const bool wanted = point == FramePoint::First || point == FramePoint::Last
                                ? frames[index].protocol != kDisplay
                                : frames[index].protocol == kTransfer;
        if (wanted)
            numbers.push_back(static_cast<uint32_t>(index + 1));
    }
    if (numbers.empty())
        return 0;
    return point == FramePoint::First || point == FramePoint::TransferStart ? numbers.front() : numbers.back();
}

// The serial number and path of each instrument a session's log says it
// was connected to, in order: "TSY-0245-0002 at sim-usb:1-2:2:1.0".
inline std::vector<std::string> Connections(const std::string& logPath)
{
    std::vector<std::string> connects;
    std::ifstream log(logPath);
    std::string line;
    while (std::getline(log, line)) {
        const size_t serial = line.find(", serial number ");
        const size_t path = line.rfind(" bytes, at ");
        if (line.find(" connect ") == std::string::npos || serial == std::string::npos || path == std::string::npos)
            continue;
        const size_t serialEnd = line.find(',', serial + 16);
        connects.push_back(line.substr(serial + 16, serialEnd - serial - 16) + " at " + line.substr(path + 11));
    }
    return connects;
}

// One fault given to one instrument of the bus: the item's name, its value
// (or where a frame fault strikes), and the instrument (from 1).
struct InstrumentFault {
    const char* name;
    std::optional<FramePoint> at;
    const char* value;  // null: the item takes none, or `at` gives it
    uint32_t instrument;
};

// Bus: an ISessionBackend with simulated instruments on it, made from the
// bus's settings with every instrument plugged in, whose instrument K (from
// 1, TSY-0245-000K) is looked at through Inspect(K, inspect).
template <typename Bus>
class BatchRun : public testing::Test {
protected:
    using Kind = SessionOutcome::Kind;
    using Inspection = std::function<void(const Sim::CSimInstrument&)>;

    // Short, but long enough that a sound reply is never taken for a lost
    // one on a busy machine.
    static constexpr int kReplyTimeoutMs = 1500;
    // Longer than a sound restart takes, so that only an instrument that
    // really stays away is given up.
    static constexpr int kReturnNoticeMs = 2500;
    static constexpr std::chrono::milliseconds kRunLimit{40000};

    void SetUp() override
    {
        TestSupport::StartWx();
        Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(kReplyTimeoutMs);
    }

    void TearDown() override
    {
        batch.reset();
        Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(Dromund::Port::CTimeoutHandler::kReplyTimeoutMs);
    }

    // A batch over the bus the text gives, with restarts of 100 ms and
    // everything else instant, run until it has ended.
    void Run(const std::string& busText)
    {
        batch.reset();
        view = TestSupport::RecordedBatchView();
        Sim::SimSettings base;
        base.rebootMs = 100;
        const Sim::SimBusSettingsResult parsed = Sim::ParseSimBusSettings(busText, base);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        count = static_cast<uint32_t>(parsed.bus.instruments.size());
        auto made = std::make_unique<Bus>(parsed.bus);
        bus = made.get();
        batch = std::make_unique<CUpdateBatch>(view, Settings(), std::move(made));
        batch->Start();
        ASSERT_TRUE(TestSupport::RunEventLoopUntil([&] { return view.ended.has_value(); }, kRunLimit))
            << "the batch did not end:" << Said();
    }

    // The fault's item, for its instrument: a frame fault at its point of a
    // sound update, found by updating one sound instrument first.
    std::string FaultText(const InstrumentFault& fault)
    {
        std::string text = fault.name;
        if (fault.at) {
            const uint32_t number = FrameAt(*fault.at, SoundFrames(std::string(fault.name) == "crc"));
            EXPECT_NE(0u, number) << "no frame at " << FramePointName(*fault.at);
            text += "=" + std::to_string(number);
        } else if (fault.value != nullptr) {
            text += std::string("=") + fault.value;
        }
        return text + "@" + std::to_string(fault.instrument);
    }

    // The requests (replies: true, the replies) of a sound instrument's
    // update in a batch of its own.
    std::vector<Sim::SimFrameKind> SoundFrames(bool replies)
    {
        Run("");
        std::vector<Sim::SimFrameKind> frames;
        EXPECT_EQ(0, view.ended ? view.ended->exitCode : -1) << "a sound update failed:" << Said();
        bus->Inspect(1,
                     [&](const Sim::CSimInstrument& sound) { frames = replies ? sound.Replies() : sound.Requests(); });
        return frames;
    }

    // The batch's end: every instrument but the faulty one (0: none) updated
    // with the image in its flash, each with a log of its own named in its
    // row; the faulty one failed with the reason and next step of its fault,
    // and is named in the summary, which exits with 1.
    void ExpectOnlyTheFaultyOneFailed(uint32_t faulty, const std::string& fault = "")
    {
        ASSERT_TRUE(view.ended);
        EXPECT_EQ(1, view.ends);
        const BatchOutcome& outcome = *view.ended;
        EXPECT_FALSE(outcome.ended) << "the batch ended on its own: " << outcome.text;
        ASSERT_EQ(count, outcome.rows.size()) << Said();
        bool faultyHasNoOS = false;
        for (uint32_t number = 1; number <= count; ++number) {
            const std::string serial = Sim::SimIdentity::Numbered(number).serialNumber;
            SCOPED_TRACE(serial);
            const BatchRow& row = outcome.rows[number - 1];
            EXPECT_EQ(serial, row.serialNumber);
            ASSERT_EQ(1u, view.views[serial].outcomes.size()) << view.views[serial].Said();
            EXPECT_NE(std::string::npos, row.outcome.logPath.find(serial)) << row.outcome.logPath;
            EXPECT_TRUE(std::filesystem::is_regular_file(row.outcome.logPath)) << row.outcome.logPath;
            if (number == faulty) {
                ExpectAFailureWithItsReason(fault, row.outcome);
                faultyHasNoOS = row.outcome.osIncomplete;
                continue;
            }
            EXPECT_EQ(Kind::Updated, row.outcome.kind) << row.outcome.reason << view.views[serial].Said();
            ExpectTheImageIn(number);
        }
        if (faulty == 0) {
            EXPECT_EQ(0, outcome.exitCode);
            EXPECT_TRUE(outcome.failed.empty());
            EXPECT_EQ("All " + std::to_string(count) + " instruments run the OS this program carries: " +
                          std::to_string(count) + " updated, 0 up to date already.",
                      outcome.text);
            return;
        }
        const std::string serial = Sim::SimIdentity::Numbered(faulty).serialNumber;
        EXPECT_EQ(1, outcome.exitCode);
        EXPECT_EQ(std::vector<std::string>{serial}, outcome.failed);
        EXPECT_EQ(faultyHasNoOS ? std::vector<std::string>{serial} : std::vector<std::string>{}, outcome.withoutOS);
        EXPECT_EQ("1 of " + std::to_string(count) + " instruments was not updated: " + serial + "." +
                      (faultyHasNoOS ? " Without an OS now: " + serial + "." : ""),
                  outcome.text);
    }

    // Instrument number runs the image's OS from its flash, after the two
    // restarts of its own update.
    void ExpectTheImageIn(uint32_t number)
    {
        bus->Inspect(number, [&](const Sim::CSimInstrument& updated) {
            EXPECT_EQ(2u, updated.RebootCount());
            EXPECT_EQ(Sim::ModeOS, updated.RunningMode());
            EXPECT_EQ(108u, updated.RunningVersion().version);
            EXPECT_EQ(362u, updated.RunningVersion().build);
            const std::vector<uint8_t>& flash = updated.Flash().Contents();
            EXPECT_TRUE(flash.size() >= image.size() && std::equal(image.begin(), image.end(), flash.begin()));
        });
    }

    // Where the session of instrument number found its instrument.
    std::vector<std::string> ConnectionsOf(uint32_t number) const
    {
        for (const BatchRow& row : view.ended->rows)
            if (row.serialNumber == Sim::SimIdentity::Numbered(number).serialNumber)
                return Connections(row.outcome.logPath);
        return {};
    }

    // Everything each session showed and the batch's texts, for a failing case.
    std::string Said() const
    {
        std::ostringstream all;
        for (const std::string& text : view.texts)
            all << "\n  batch: " << text;
        for (const auto& [serial, shown] : view.views)
            all << "\n" << serial << ":" << shown.Said();
        return all.str();
    }

    SessionSettings Settings() const
    {
        SessionSettings settings;
        settings.image = image;
        settings.frontEnd = "test";
        settings.waitSeconds = 10;
        settings.returnNoticeMs = kReturnNoticeMs;
        return settings;
    }

    // Four sectors and several chunks: erases and data enough to fail in.
    std::vector<uint8_t> image = EngineTest::MakeImage(108, 362, 200000);
    TestSupport::RecordedBatchView view;
    std::unique_ptr<CUpdateBatch> batch;
    // Owned by the batch.
    Bus* bus = nullptr;
    uint32_t count = 0;
};
