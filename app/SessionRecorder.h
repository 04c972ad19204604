#pragma once

#include "SessionLog.h"
#include "TracedPort.h"
#include "engine/Progress.h"
#include "protocol/port/ProtocolBase.h"

#include <optional>
#include <string>

namespace Dromund::USB {
class CFactory;
}

// Writes what an update session shows and what happens to the instrument
// into the session log, for either front end. It stands between the engine
// and the front end's IProgress, passing every call on, and it watches the
// port's connects, disconnects and errors from a protocol slot that no
// message family uses, and the replies the port receives: an error or
// warning the engine shows while it handles a refusal is logged with the
// result code the instrument sent. Created after the port and destroyed
// before it. GUI thread only.
class CSessionRecorder : public IProgress, private Kappel::Port::CProtocolBase, private IReplyWatcher {
public:
    // The slot it watches from; frames for it (no peer sends any) are ignored.
    static constexpr uint32_t kWatchSlot = 15;

    CSessionRecorder(IProgress& shown, CSessionLog& log, CTracedPortUSB& port, Dromund::USB::CFactory& factory);
    ~CSessionRecorder() override;

    void SetProgress(int percent) override;
    void ShowMessage(const wxString& text) override;
    void ShowStatus(const wxString& text) override;
    void ShowImageVersion(const wxString& text) override;
    void EnableUpdate(bool enable) override;
    void ShowVersionSummary(const wxString& text) override;

    void StateChanged(int from, int to);

private:
    void OnReceive(Kappel::CBitStreamI& frame, const Kappel::Port::CMsgHeader& header) override;
    void OnConnect() override;
    void OnDisconnect() override;
    void OnError(const Kappel::Port::CPortError& error) override;
    uint32_t GetProtocolId() const override { return kWatchSlot; }
    void ReplyReceived(const nlohmann::ordered_json& frame) override;
    void ReplyHandled() override;
    void Record(const std::string& text);

    IProgress& shown;
    CSessionLog& log;
    CTracedPortUSB& usbPort;
    Dromund::USB::CFactory& factory;
    // Progress is logged in steps of ten, not every percent.
    int loggedProgress = -1;
    // The engine's state, which tells an instrument that restarts from one
    // that went away.
    int engineState;
    // The refusal the engine is handling: the result code and the reply
    // that carried it. Empty at other times.
    std::string refusal;
};

// The name of an engine state ("AwaitOSVersion").
std::string EngineStateName(int state);
// The name with the state's number, as the log and the terminal show it
// ("AwaitOSVersion (7)").
std::string EngineStateLabel(int state);

// A text the user was shown, logged as an error, a warning or a text.
void RecordText(CSessionLog& log, const std::string& text);

// The first lines of a session's log: which program, which front end, the
// running application's command line and the OS image it carries.
void RecordSessionStart(CSessionLog& log, const std::string& frontEnd);
// The last line: what came of the session, and the exit code when the
// process ends with it.
void RecordSessionResult(CSessionLog& log, const std::string& text, std::optional<int> exitCode = std::nullopt);
