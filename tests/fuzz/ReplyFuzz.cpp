// Arbitrary bytes as the instrument's side of an update: a script of
// connects (with any running program and version), disconnects, frames
// (as given, or framed with length and CRC made right so that mutations
// reach the decoders), port errors, reply time-outs, completed writes and
// presses of the update button, played against the update engine and its
// clients on a port of their own. After every step the update must hold
// its promises:
// - "Update completed successfully." only after the whole image went out
//   unchanged, the transfer was closed with its checksum, the instrument was
//   rebooted into its OS and came back with the image's version and build;
//   and the observer (the session, which logs the success and gives the
//   terminal its exit code) hears of a verified end only right after that
//   text;
// - every state that waits for a reply has its reply timer running (the
//   reboots and the reconnects wait for the instrument instead);
// - a disconnect ends the update (the engine is idle, or stopped so that
//   the next plug starts afresh) unless it is part of a reboot.
//
// Script: two bytes of buffer size (big-endian), then steps of one opcode
// byte each, taken modulo 8:
//   0 connect      mode (1), version (2), build (2)
//   1 disconnect
//   2 time-out     selector (1): the first running reply timer from it on
//                  (0 engine, 1 image transfer, 2 display)
//   3 port error   code (1)
//   4 raw frame    length (2), bytes
//   5 frame        protocol id (1), version (1), type (1), length (2), payload
//   6 press        Update
//   7 writes done  every frame sent so far has been written
#include "FuzzInput.h"
#include "ScriptedInstrumentPort.h"

#include "engine/ITProtocol.h"
#include "engine/UIProtocol.h"
#include "engine/UpdateEngine.h"
#include "osimage/BinFileWriter.h"
#include "osimage/CabFileWriter.h"
#include "osimage/SectionChecksum.h"

#include "tests/support/RecordingPort.h"
#include "tests/support/WxEventLoop.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using FuzzTest::CFuzzInput;
using FuzzTest::CScriptedInstrumentPort;
using FuzzTest::Require;

constexpr uint16_t kImageVersion = 108;
constexpr uint16_t kImageBuild = 362;
constexpr uint32_t kCtrlProtocol = 7;
constexpr uint32_t kITProtocol = 2;
constexpr uint32_t kUIProtocol = 6;
constexpr uint32_t kTypeReboot = 4;
constexpr uint32_t kTypeXfrBegin = 2;
constexpr uint32_t kTypeXfrData = 4;
constexpr uint32_t kTypeXfrEnd = 6;

// A small valid image: one section of 3000 bytes, so a transfer takes a few
// chunks at small buffer sizes and one at large ones.
const std::vector<uint8_t>& Image()
{
    static const std::vector<uint8_t> image = [] {
        Kappel::BinFileLayout layout;
        layout.version = kImageVersion;
        layout.build = kImageBuild;
        std::vector<uint8_t> code(3000);
        for (size_t i = 0; i < code.size(); ++i)
            code[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        layout.sections.push_back({"CODE", 0x20000000, code, false});
        return Kappel::WriteCabFile({Kappel::WriteBinFile(layout)});
    }();
    return image;
}

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

// What the instrument received of the image, from the frames sent, and
// whether the success the user reads was earned.
class CUpdateWatch : public IUpdateObserver {
public:
    void OnFrameSent(const std::vector<uint8_t>& frame)
    {
        if (frame.size() < 18)
            return;
        const uint32_t id = BigEndian(frame, 4, 4);
        const uint32_t type = BigEndian(frame, 12, 4);
        if (id == kITProtocol && type == kTypeXfrBegin) {
            imageBytesSent = 0;
            dataIntact = true;
            transferClosed = false;
        } else if (id == kITProtocol && type == kTypeXfrData) {
            OnChunkSent(frame);
        } else if (id == kITProtocol && type == kTypeXfrEnd && frame.size() >= 20) {
            const std::vector<uint8_t>& image = Image();
            transferClosed = dataIntact && imageBytesSent == image.size() &&
                             BigEndian(frame, 16, 2) == Kappel::SectionChecksum(image.data(), image.size(), 0);
        } else if (id == kCtrlProtocol && type == kTypeReboot && frame.size() == 19 && frame[16] == 0) {
            rebootedAfterTransfer = transferClosed;
        }
    }

    void OnConnect(uint16_t version, uint16_t build)
    {
        connectedWithImageVersion = version == kImageVersion && build == kImageBuild;
    }

    void OnUpdateStarted()
    {
        transferClosed = false;
        rebootedAfterTransfer = false;
    }

    void SetProgress(int percent) override { Require(percent >= 0 && percent <= 100, "progress 0 to 100"); }
    void ShowMessage(TextKind kind, const wxString&) override
    {
        if (kind != TextKind::Verdict)
            return;
        Require(rebootedAfterTransfer, "success only after the whole image was sent and the instrument rebooted");
        Require(connectedWithImageVersion, "success only when the instrument came back with the image's version");
        rebootedAfterTransfer = false;
        transferClosed = false;
        successShown = true;
    }
    void UpdateEnded(const UpdateEnd& end) override
    {
        if (!end.verified)
            return;
        Require(successShown, "a verified end is told only after its success was shown");
        successShown = false;
    }
    // Between steps: a success shown has been told as the verified end.
    void CheckSuccessTold() const { Require(!successShown, "a success shown is told as the verified end at once"); }
    void ShowStatus(TextKind, const wxString&) override {}
    void ShowImageVersion(const wxString&) override {}
    void EnableUpdate(bool) override {}
    void ShowVersionSummary(const wxString&) override {}
    void StateChanged(int, int) override {}

private:
    void OnChunkSent(const std::vector<uint8_t>& frame)
    {
        const std::vector<uint8_t>& image = Image();
        const uint32_t length = frame.size() >= 22 ? BigEndian(frame, 16, 4) : UINT32_MAX;
        const bool fits = length == frame.size() - 22 && imageBytesSent + length <= image.size();
        dataIntact = dataIntact && fits && std::memcmp(frame.data() + 20, image.data() + imageBytesSent, length) == 0;
        if (fits)
            imageBytesSent += length;
    }

    size_t imageBytesSent = 0;
    bool dataIntact = false;
    bool transferClosed = false;
    bool rebootedAfterTransfer = false;
    bool connectedWithImageVersion = false;
    bool successShown = false;
};

bool IsRunning(const wxTimer* timer)
{
    return timer && timer->IsRunning();
}

// The reply time-out that fires: the first running timer from `selector` on.
void FireTimeout(uint8_t selector, const std::vector<wxTimer*>& timers)
{
    for (size_t i = 0; i < timers.size(); ++i) {
        wxTimer* timer = timers[(selector + i) % timers.size()];
        if (IsRunning(timer)) {
            timer->Stop();
            timer->Notify();
            return;
        }
    }
}

class CUpdateRun {
public:
    explicit CUpdateRun(uint32_t bufferSize) : port(bufferSize), engine(&watch, &port)
    {
        port.onSent = [this](const std::vector<uint8_t>& frame) { watch.OnFrameSent(frame); };
        const std::vector<uint8_t>& image = Image();
        Require(engine.ValidateImage(image.data(), static_cast<uint32_t>(image.size())), "the image is valid");
    }
    CUpdateRun(const CUpdateRun&) = delete;
    CUpdateRun& operator=(const CUpdateRun&) = delete;

    void Step(CFuzzInput& script)
    {
        switch (script.Byte() % 8) {
        case 0: {
            const uint8_t mode = script.Byte();
            const uint16_t version = script.BigEndianWord();
            const uint16_t build = script.BigEndianWord();
            if (!port.IsOpen())
                watch.OnConnect(version, build);
            port.Connect(mode, version, build);
            break;
        }
        case 1:
            Disconnect();
            break;
        case 2:
            FireTimeout(script.Byte(), {&engine, ImageTransfer(), Display()});
            break;
        case 3:
            port.NotifyError(Kappel::Port::CPortError{script.Byte(), 0});
            break;
        case 4:
            port.Deliver(script.Bytes(script.BigEndianWord()));
            break;
        case 5: {
            const uint8_t id = script.Byte();
            const uint8_t version = script.Byte();
            const uint8_t type = script.Byte();
            port.Deliver(TestSupport::MakeFrame(id, version, type, script.Bytes(script.BigEndianWord())));
            break;
        }
        case 6:
            Press();
            break;
        default:
            port.CompleteSends();
            break;
        }
        CheckWaitsHaveTimers();
        watch.CheckSuccessTold();
    }

    void Disconnect()
    {
        if (!port.IsOpen())
            return;
        const int before = engine.GetState();
        port.Disconnect();
        const int state = engine.GetState();
        if (before == CUpdateEngine::RebootingToUpdate)
            Require(state == CUpdateEngine::AwaitUpdateModeReconnect,
                    "a disconnect while rebooting into update mode "
                    "waits for the instrument in update mode");
        else if (before == CUpdateEngine::RebootingToOS)
            Require(state == CUpdateEngine::AwaitFinalReconnect,
                    "a disconnect while rebooting into the OS waits for the instrument's OS");
        else
            Require(state == CUpdateEngine::Idle || state == CUpdateEngine::Stopped,
                    "a disconnect ends the update, unless it is a reboot's");
    }

private:
    void Press()
    {
        const std::vector<uint8_t>& image = Image();
        if (engine.StartUpdate(image.data(), static_cast<uint32_t>(image.size())))
            watch.OnUpdateStarted();
    }

    CITProtocol* ImageTransfer() const { return dynamic_cast<CITProtocol*>(port.Registered(kITProtocol)); }
    Dromund::Protocol::UI::CUIProtocol* Display() const
    {
        return dynamic_cast<Dromund::Protocol::UI::CUIProtocol*>(port.Registered(kUIProtocol));
    }

    void CheckWaitsHaveTimers() const
    {
        switch (engine.GetState()) {
        case CUpdateEngine::AwaitBootVersion:
        case CUpdateEngine::AwaitUpdateVersion:
        case CUpdateEngine::AwaitOSVersion:
        case CUpdateEngine::AwaitTPVersion:
        case CUpdateEngine::AwaitVersion:
        case CUpdateEngine::AwaitProtocols:
            Require(engine.IsRunning(), "the engine waits for a reply with its timer running");
            break;
        case CUpdateEngine::Transferring:
            CheckTransferWaits();
            break;
        case CUpdateEngine::StartingTransfer:
            Require(false, "the engine's passing state does not last");
            break;
        default:
            break;
        }
    }

    void CheckTransferWaits() const
    {
        const CITProtocol* transfer = ImageTransfer();
        Require(transfer != nullptr, "a transfer has its client");
        const auto* display = Display();
        using Dromund::Protocol::UI::CUIProtocol;
        const bool displayAwaits =
            display && display->IsRunning() &&
            (display->GetState() == CUIProtocol::AwaitInfo || display->GetState() == CUIProtocol::AwaitBegin ||
             display->GetState() == CUIProtocol::AwaitEnd);
        switch (transfer->GetState()) {
        case CITProtocol::Failed:
            // The failure has been shown, with the request to unplug the
            // instrument and plug it in again: the engine waits for that.
            break;
        case CITProtocol::AwaitUIInfo:
        case CITProtocol::Done:
            Require(displayAwaits, "the transfer waits for the display with its timer running");
            break;
        case CITProtocol::AwaitMemoryInfo:
        case CITProtocol::AwaitErase:
        case CITProtocol::AwaitXfrBegin:
        case CITProtocol::AwaitXfrData:
        case CITProtocol::AwaitXfrEnd:
            Require(transfer->IsRunning(), "the transfer waits for a reply with its timer running");
            break;
        default:
            Require(false, "the transfer's passing states do not last");
            break;
        }
    }

    CUpdateWatch watch;
    CScriptedInstrumentPort port;
    CUpdateEngine engine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        TestSupport::StartWx();
        CITProtocol::SetPauseAfterEraseMsForTests(0);
        return true;
    }();
    (void)started;

    CFuzzInput script(data, size);
    CUpdateRun run(script.BigEndianWord());
    while (!script.AtEnd())
        run.Step(script);
    run.Disconnect();
    return 0;
}
