/*
 * Keeps the session log in step with what the user sees and what the port does. Reports from the
 * engine come in through the IUpdateObserver methods, are logged where they carry something to
 * log, and go on to the next observer. Port events come in separately through the protocol base,
 * once the constructor has registered the recorder. The two paths meet in engineState:
 * StateChanged() stores it and OnError() reads it to tell a restart from a fault. The free
 * functions below write the log's other lines and name the engine's states.
 */
#include "SessionRecorder.h"

#include "InstrumentIdentity.h"
#include "VersionText.h"
#include "engine/UpdateEngine.h"
#include "usb/port/Factory.h"
#include "usb/port/PortUSB.h"

#include <wx/app.h>

#include <unistd.h>

#include <cerrno>

namespace {

// A notice is logged as a warning. Progress, status and verdict texts share the plain "text", as
// does a value outside the enum.
const char* LogKind(TextKind kind)
{
    switch (kind) {
    case TextKind::Error:
        return "error";
    case TextKind::Warning:
    case TextKind::Notice:
        return "warning";
    case TextKind::NextStep:
        return "next";
    case TextKind::Progress:
    case TextKind::Status:
    case TextKind::Verdict:
        break;
    }
    return "text";
}

}  // namespace

// Registering comes last, in the body, because it can call OnConnect() before the constructor
// returns, and that uses the log, the factory and firstInstrument.
CSessionRecorder::CSessionRecorder(IUpdateObserver& next, CSessionLog& log, Dromund::Port::CPortUSB& port,
                                   Dromund::USB::CFactory& factory)
    : CProtocolBase(&port, 0), next(next), log(log), usbPort(port), factory(factory), engineState(CUpdateEngine::Idle)
{
    // Hears of an instrument already open at once.
    usbPort.Register(this);
}

// The port holds a pointer to this object until here, so it must still exist at this point.
CSessionRecorder::~CSessionRecorder()
{
    usbPort.Unregister(this);
}

void CSessionRecorder::SetProgress(int percent)
{
    next.SetProgress(percent);
    // The comparison is with the last value logged, not the last one seen. After 10, the values 11
    // to 19 are skipped and 20 is logged; a fall from 100 to 0 is logged as well. The test for a
    // negative value is needed for the first report: -1 / 10 is 0 in C++, so a first value from 0
    // to 9 would otherwise look like the same step.
    if (loggedProgress < 0 || percent / 10 != loggedProgress / 10 || percent < loggedProgress) {
        loggedProgress = percent;
        log.Write("progress", std::to_string(percent) + "%");
    }
}

void CSessionRecorder::ShowMessage(TextKind kind, const wxString& text)
{
    RecordText(log, kind, text.utf8_string());
    next.ShowMessage(kind, text);
}

void CSessionRecorder::ShowStatus(TextKind kind, const wxString& text)
{
    RecordText(log, kind, text.utf8_string());
    next.ShowStatus(kind, text);
}

void CSessionRecorder::ShowImageVersion(const wxString& text)
{
    log.Write("image", text.utf8_string());
    next.ShowImageVersion(text);
}

void CSessionRecorder::EnableUpdate(bool enable)
{
    next.EnableUpdate(enable);
}

void CSessionRecorder::ShowVersionSummary(const wxString& text)
{
    // An empty text makes no log line but is still passed on, so the next observer hears of it.
    if (!text.empty())
        log.Write("versions", text.utf8_string());
    next.ShowVersionSummary(text);
}

void CSessionRecorder::StateChanged(int from, int to)
{
    // Stored before the report is passed on, so that a port error raised while the next observer
    // handles it is judged by the new state.
    engineState = to;
    log.Write("state", EngineStateLabel(from) + " -> " + EngineStateLabel(to));
    next.StateChanged(from, to);
}

// Passed on without a log line; the session's result is logged through RecordSessionResult().
void CSessionRecorder::UpdateEnded(const UpdateEnd& end)
{
    next.UpdateEnded(end);
}

void RecordText(CSessionLog& log, TextKind kind, const std::string& text)
{
    log.Write(LogKind(kind), text);
}

void CSessionRecorder::OnReceive(Kappel::CBitStreamI&, const Kappel::Port::CMsgHeader&) {}

void CSessionRecorder::OnConnect()
{
    const Dromund::USB::CUSBDeviceInfo* info = usbPort.GetDeviceInfo();
    // Without device information there is nothing to describe, so the connect leaves no trace in
    // the log.
    if (info == nullptr)
        return;
    const std::string path = factory.GetManager().GetDevicePath(info->GetSlot());
    // Each later connect, such as the one after a restart, gets its own log line, but the JSON
    // kept stays that of the first.
    if (!firstInstrument)
        firstInstrument = InstrumentJson(path, *info);
    log.Write("connect", DescribeInstrumentInOneLine(path, *info));
}

void CSessionRecorder::OnDisconnect()
{
    log.Write("disconnect", "the instrument went away");
}

void CSessionRecorder::OnError(const Kappel::Port::CPortError& error)
{
    const std::string text = "port error " + std::to_string(error.code) + " (detail " + std::to_string(error.detail) +
                             "): " + usbPort.GetErrorText(error);
    // A rebooting instrument leaves the bus, and its pending read fails for
    // want of a device: that is the reboot going as it should.
    if (error.detail == ENODEV && CUpdateEngine::AwaitsReturn(engineState))
        log.Write("reboot", "the instrument left the bus to restart, " + text);
    else
        log.Write("error", text);
}

// A number that matches no state gives "Unknown"; EngineStateLabel() adds the number, so such a
// state can still be told from others, as in "Unknown (99)".
std::string EngineStateName(int state)
{
    const char* name = "Unknown";
    switch (state) {
    case CUpdateEngine::Idle:
        name = "Idle";
        break;
    case CUpdateEngine::Stopped:
        name = "Stopped";
        break;
    case CUpdateEngine::AwaitBootVersion:
        name = "AwaitBootVersion";
        break;
    case CUpdateEngine::AwaitUpdateVersion:
        name = "AwaitUpdateVersion";
        break;
    case CUpdateEngine::AwaitOSVersion:
        name = "AwaitOSVersion";
        break;
    case CUpdateEngine::AwaitTPVersion:
        name = "AwaitTPVersion";
        break;
    case CUpdateEngine::AwaitVersion:
        name = "AwaitVersion";
        break;
    case CUpdateEngine::AwaitUpdateModeReconnect:
        name = "AwaitUpdateModeReconnect";
        break;
    case CUpdateEngine::RebootingToUpdate:
        name = "RebootingToUpdate";
        break;
    case CUpdateEngine::AwaitProtocols:
        name = "AwaitProtocols";
        break;
    case CUpdateEngine::StartingTransfer:
        name = "StartingTransfer";
        break;
    case CUpdateEngine::Transferring:
        name = "Transferring";
        break;
    case CUpdateEngine::RebootingToOS:
        name = "RebootingToOS";
        break;
    case CUpdateEngine::AwaitFinalReconnect:
        name = "AwaitFinalReconnect";
        break;
    default:
        break;
    }
    return name;
}

std::string EngineStateLabel(int state)
{
    return EngineStateName(state) + " (" + std::to_string(state) + ")";
}

// Arguments are joined with single spaces and without quotes, so one that contains a space reads
// like two. The first argc entries must not be null, since a string is made from each.
std::string CommandLineText(int argc, const char* const* argv)
{
    std::string text;
    for (int index = 0; index < argc; ++index)
        text += (text.empty() ? "" : " ") + std::string(argv[index]);
    return text;
}

void RecordSessionStart(CSessionLog& log, const std::string& frontEnd, const std::string& commandLine)
{
    log.Write("start", VersionText());
    log.Write("start", "front end: " + frontEnd + ", process " + std::to_string(getpid()));
    log.Write("start", "command line: " + commandLine);
}

void RecordSessionResult(CSessionLog& log, const std::string& text, std::optional<int> exitCode)
{
    // Tests whether a code is there, not its value, so a success still ends in "(exit code 0)".
    log.Write("result", exitCode ? text + " (exit code " + std::to_string(*exitCode) + ")" : text);
}
