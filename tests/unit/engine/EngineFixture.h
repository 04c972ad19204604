#pragma once

#include "engine/ITProtocol.h"
#include "engine/TimeoutHandler.h"
#include "engine/UpdateEngine.h"
#include "engine/UpdateObserver.h"
#include "osimage/BinFileWriter.h"
#include "osimage/CabFileWriter.h"
#include "sim/instrument/SimInstrument.h"
#include "sim/loopback/LoopbackPort.h"
#include "tests/support/WxEventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Everything the engine told its front end, in order: "message: ...",
// "status: ...", "image: ...", "enable: 1", "summary: ...", and each end of
// an update where it came, "end: failed" ("verified", "not back"); apart,
// every progress value, the kind of each text, the changes of state and the
// ends whole.
class RecordedProgress : public IUpdateObserver {
public:
    void SetProgress(int percent) override { progress.push_back(percent); }
    void ShowMessage(TextKind kind, const wxString& text) override { Log("message: " + text, kind); }
    void ShowStatus(TextKind kind, const wxString& text) override { Log("status: " + text, kind); }
    void ShowImageVersion(const wxString& text) override { Log("image: " + text); }
    void EnableUpdate(bool enable) override
    {
        enabled = enable;
        Log(enable ? "enable: 1" : "enable: 0");
    }
    void ShowVersionSummary(const wxString& text) override
    {
        summary = text.ToStdString();
        Log("summary: " + text);
    }
    void StateChanged(int from, int to) override { changes.emplace_back(from, to); }
    void UpdateEnded(const UpdateEnd& end) override
    {
        ends.push_back(end);
        Log(end.verified ? "end: verified" : end.cause == FailureCause::NotBack ? "end: not back" : "end: failed");
    }

    bool Saw(const std::string& entry) const
    {
        for (const std::string& line : log) {
            if (line == entry)
                return true;
        }
        return false;
    }
    // The kind the entry was shown with; unset when it was not shown.
    std::optional<TextKind> KindOf(const std::string& entry) const
    {
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i] == entry)
                return kinds[i];
        }
        return std::nullopt;
    }
    std::string Last() const { return log.empty() ? std::string() : log.back(); }
    // The last text shown (a message or a status).
    std::string LastText() const
    {
        for (auto line = log.rbegin(); line != log.rend(); ++line) {
            if (IsText(*line))
                return *line;
        }
        return {};
    }
    // The texts shown after the first end, one a line; empty when nothing
    // was said after it.
    std::string TextsAfterTheEnd() const
    {
        std::string after;
        bool ended = false;
        for (const std::string& line : log) {
            if (ended && IsText(line))
                after += "\n  " + line;
            ended = ended || line.rfind("end: ", 0) == 0;
        }
        return after;
    }
    // How many updates ended verified, and how many failed.
    int Verified() const
    {
        return Count([](const UpdateEnd& end) { return end.verified; });
    }
    int Failed() const
    {
        return Count([](const UpdateEnd& end) { return !end.verified && end.cause != FailureCause::NotBack; });
    }
    int NotBack() const
    {
        return Count([](const UpdateEnd& end) { return end.cause == FailureCause::NotBack; });
    }
    void Reset() { *this = RecordedProgress(); }

    std::vector<std::string> log;
    std::vector<std::optional<TextKind>> kinds;
    std::vector<int> progress;
    std::vector<std::pair<int, int>> changes;
    std::vector<UpdateEnd> ends;
    std::string summary;
    bool enabled = false;

private:
    static bool IsText(const std::string& line)
    {
        return line.rfind("message: ", 0) == 0 || line.rfind("status: ", 0) == 0;
    }
    void Log(const wxString& line, std::optional<TextKind> kind = std::nullopt)
    {
        log.push_back(line.ToStdString());
        kinds.push_back(kind);
    }
    template <typename Which>
    int Count(Which which) const
    {
        return static_cast<int>(std::count_if(ends.begin(), ends.end(), which));
    }
};

// The world of an engine test: the simulated instrument behind a loopback
// port, the engine on that port, and a small valid image (version 108,
// build 362). Reply time-outs are short so that missing replies show quickly.
class EngineTest : public testing::Test {
protected:
    static constexpr int kShortTimeoutMs = 300;
    static constexpr std::chrono::milliseconds kWaitLimit{10000};

    void SetUp() override
    {
        TestSupport::StartWx();
        Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(kShortTimeoutMs);
    }
    void TearDown() override
    {
        engine.reset();
        port.reset();
        instrument.reset();
        Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(Dromund::Port::CTimeoutHandler::kReplyTimeoutMs);
        CITProtocol::SetPauseAfterEraseMsForTests(CITProtocol::kPauseAfterEraseMs);
    }

    // Builds the world; the instrument is plugged in unless told otherwise.
    // Also after a TearDown, so that one test may build several worlds.
    void Start(const std::string& settingsText = "", bool plugIn = true, uint32_t startMode = 0)
    {
        Dromund::Port::CTimeoutHandler::SetReplyTimeoutMsForTests(kShortTimeoutMs);
        const Sim::SimSettingsResult parsed = Sim::ParseSimSettings(settingsText);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        progress.Reset();
        instrument = std::make_unique<Sim::CSimInstrument>(parsed.settings);
        if (startMode != Sim::ModeOS)
            instrument->StartIn(startMode);
        port = std::make_unique<Sim::CLoopbackPort>(*instrument);
        engine = std::make_unique<CUpdateEngine>(&progress, port.get());
        ASSERT_TRUE(engine->ValidateImage(image.data(), static_cast<uint32_t>(image.size())));
        if (plugIn) {
            instrument->PlugIn();
            ASSERT_TRUE(WaitForIdleAndEnabled()) << "the version chain did not end";
        }
    }

    // Idle alone is not enough: the engine is also Idle while no instrument is connected.
    bool WaitForIdleAndEnabled()
    {
        return TestSupport::RunEventLoopUntil(
            [this] { return engine->GetState() == CUpdateEngine::Idle && progress.enabled; }, kWaitLimit);
    }

    // Searches the whole log, so an entry from before the call ends the wait at once. Reset or
    // clear the log first if a text can come twice.
    bool WaitFor(const std::string& entry, std::chrono::milliseconds limit = kWaitLimit)
    {
        return TestSupport::RunEventLoopUntil([&] { return progress.Saw(entry); }, limit);
    }

    bool WaitForState(int state)
    {
        return TestSupport::RunEventLoopUntil([&] { return engine->GetState() == state; }, kWaitLimit);
    }

    bool StartUpdate() { return engine->StartUpdate(image.data(), static_cast<uint32_t>(image.size())); }

    std::vector<uint8_t> FlashStart(size_t length) const
    {
        const auto& contents = instrument->Flash().Contents();
        return std::vector<uint8_t>(contents.begin(), contents.begin() + static_cast<long>(length));
    }

public:
    static std::vector<uint8_t> MakeImage(uint16_t version, uint16_t build, size_t codeSize)
    {
        Kappel::BinFileLayout layout;
        layout.version = version;
        layout.build = build;
        std::vector<uint8_t> code(codeSize);
        // i * 31 alone repeats every 256 bytes; i / 977 shifts the pattern, so misplaced chunks
        // show. Byte 1024 is 1, where byte 0 is 0.
        for (size_t i = 0; i < code.size(); ++i)
            code[i] = static_cast<uint8_t>(i * 31 + i / 977);
        layout.sections.push_back({"CODE", 0x20000000, code, false});
        return Kappel::WriteCabFile({Kappel::WriteBinFile(layout)});
    }

protected:
    // Start validates this image, so a test that wants another one must assign it before calling
    // Start.
    std::vector<uint8_t> image = MakeImage(108, 362, 200000);
    RecordedProgress progress;
    std::unique_ptr<Sim::CSimInstrument> instrument;
    std::unique_ptr<Sim::CLoopbackPort> port;
    std::unique_ptr<CUpdateEngine> engine;
};
