#pragma once

#include "SessionLog.h"
#include "engine/UpdateObserver.h"
#include "protocol/port/ProtocolBase.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace Dromund::Port {
class CPortUSB;
}
namespace Dromund::USB {
class CFactory;
}

// Writes what an update session shows and what happens to the instrument
// into the session log. It stands between the engine and the session,
// passing every report on, and it watches the port's connects, disconnects
// and errors from a protocol slot that no message family uses. Created after
// the port and destroyed before it. GUI thread only.
class CSessionRecorder : public IUpdateObserver, private Kappel::Port::CProtocolBase {
public:
    // The slot it watches from; frames for it (no peer sends any) are ignored.
    static constexpr uint32_t kWatchSlot = 15;

    CSessionRecorder(IUpdateObserver& next, CSessionLog& log, Dromund::Port::CPortUSB& port,
                     Dromund::USB::CFactory& factory);
    ~CSessionRecorder() override;

    void SetProgress(int percent) override;
    void ShowMessage(TextKind kind, const wxString& text) override;
    void ShowStatus(TextKind kind, const wxString& text) override;
    void ShowImageVersion(const wxString& text) override;
    void EnableUpdate(bool enable) override;
    void ShowVersionSummary(const wxString& text) override;
    void StateChanged(int from, int to) override;
    void UpdateEnded(const UpdateEnd& end) override;

    // The instrument as --list --json shows it, when it first connected.
    const std::optional<nlohmann::ordered_json>& FirstInstrument() const { return firstInstrument; }

private:
    void OnReceive(Kappel::CBitStreamI& frame, const Kappel::Port::CMsgHeader& header) override;
    void OnConnect() override;
    void OnDisconnect() override;
    void OnError(const Kappel::Port::CPortError& error) override;
    uint32_t GetProtocolId() const override { return kWatchSlot; }

    IUpdateObserver& next;
    CSessionLog& log;
    Dromund::Port::CPortUSB& usbPort;
    Dromund::USB::CFactory& factory;
    std::optional<nlohmann::ordered_json> firstInstrument;
    // Progress is logged in steps of ten, not every percent.
    int loggedProgress = -1;
    // The engine's state, which tells an instrument that restarts from one
    // that went away.
    int engineState;
};

// The name of an engine state ("AwaitOSVersion").
std::string EngineStateName(int state);
// The name with the state's number, as the log and the terminal show it
// ("AwaitOSVersion (7)").
std::string EngineStateLabel(int state);

// A text the user was shown, logged under its kind: "error", "warning",
// "next" (a next step) or "text".
void RecordText(CSessionLog& log, TextKind kind, const std::string& text);

// The program's arguments, its own name first, as the log shows them.
std::string CommandLineText(int argc, const char* const* argv);

// The first lines of a session's log: which program, which front end, its
// command line and the OS image it carries.
void RecordSessionStart(CSessionLog& log, const std::string& frontEnd, const std::string& commandLine);
// The last line: what came of the session, and the exit code when the
// process ends with it.
void RecordSessionResult(CSessionLog& log, const std::string& text, std::optional<int> exitCode = std::nullopt);
