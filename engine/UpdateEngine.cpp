#include "UpdateEngine.h"

#include "ITProtocol.h"
#include "UpdateFinished.h"
#include "osimage/ImageCheck.h"
#include "osimage/ImageTexts.h"
#include "protocol/it/ITBase.h"
#include "protocol/streams/BitStream.h"
#include "protocol/ui/UIBase.h"

namespace Ctrl = Kappel::Protocol::Ctrl;
using namespace Kappel::Protocol::Ctrl;

namespace {

constexpr const char* kModelName = "Tessaly";
constexpr uint32_t kImageTransferProtocol = Kappel::Protocol::IT::CITBase::kProtocolId;
constexpr uint32_t kUIProtocol = Kappel::Protocol::UI::CUIBase::kProtocolId;

}  // namespace

CUpdateEngine::CUpdateEngine(IProgress* progress, Dromund::Port::CInstrumentPort* usbPort)
    : CCtrlBase(usbPort), progress(progress), usbPort(usbPort)
{
    // Last: with an instrument already connected the port calls OnConnect at
    // once, and the version chain starts from here.
    usbPort->Register(this);
}

CUpdateEngine::~CUpdateEngine()
{
    usbPort->Unregister(this);
    itClient.reset();
    Disarm();
}

wxString CUpdateEngine::ModeName(uint32_t mode)
{
    return Ctrl::ModeName(mode);
}

wxString CUpdateEngine::FormatVersion(uint32_t version, uint32_t build)
{
    const wxString buildText = (version % 2 == 1) ? wxString::Format(", build %d", static_cast<int>(build)) : "";
    return wxString::Format("v%.2f%s", version / 100.0, buildText);
}

wxString CUpdateEngine::InstrumentName() const
{
    const Dromund::USB::CUSBDeviceInfo* info = usbPort->GetDeviceInfo();
    return info ? wxString::FromUTF8(info->GetDescription()) : wxString();
}

void CUpdateEngine::SetState(int next)
{
    const int previous = state;
    state = next;
    if (next != previous && stateListener)
        stateListener(previous, next);
}

std::pair<uint32_t, uint32_t> CUpdateEngine::GetModeVersion(InstrumentMode mode) const
{
    return {modeVersions[mode].version, modeVersions[mode].build};
}

bool CUpdateEngine::HasTransferFailed() const
{
    return itClient && itClient->HasFailed();
}

void CUpdateEngine::SendMessage(Kappel::Port::CMsgBase& message)
{
    Kappel::CBitStreamO out(sendBuffer.data(), static_cast<int32_t>(sendBufferSize * 8));
    message.Write(out);
    Send(out);
}

bool CUpdateEngine::ValidateImage(const uint8_t* data, uint32_t size)
{
    ASSERT_OWNING_THREAD(owningThread);
    const Kappel::ImageCheckResult check = Kappel::CheckOsImage(data, size);
    if (!check.IsValid()) {
        const char* text = Kappel::ImageFaultText(check.fault);
        progress->ShowStatus(text);
        // The message line has always said it in its own words for this one.
        progress->ShowMessage(check.fault == Kappel::ImageFault::CabInvalid ? Kappel::ImageTexts::kCabInvalidMessage
                                                                            : text);
        return false;
    }
    expectedVersion = check.version;
    expectedBuild = check.build;
    progress->ShowImageVersion(FormatVersion(expectedVersion, expectedBuild));
    return true;
}

bool CUpdateEngine::PrepareSession()
{
    if (state != Idle) {
        progress->ShowMessage("Cannot process files if not idle.");
        return false;
    }
    if (!usbPort->IsOpen()) {
        progress->ShowMessage(wxString::Format("ERROR: No %s connected.", kModelName));
        return false;
    }
    const uint32_t bufferSize = usbPort->GetMaxMessageSize();
    if (bufferSize < kMinBufferSize || bufferSize > kMaxBufferSize) {
        // A size the instrument reports; never trusted with an allocation.
        progress->ShowMessage(wxString::Format(
            "ERROR: %s reports a message buffer of %u bytes, but an update needs %u to %u bytes. Please contact "
            "Aurin Keyboards.",
            InstrumentName(), bufferSize, kMinBufferSize, kMaxBufferSize));
        return false;
    }
    sendBufferSize = bufferSize;
    sendBuffer.assign(sendBufferSize, 0);
    return true;
}

bool CUpdateEngine::StartUpdate(const uint8_t* data, uint32_t size)
{
    ASSERT_OWNING_THREAD(owningThread);
    imageData = data;
    imageSize = size;
    if (!PrepareSession())
        return false;
    const Kappel::ImageCheckResult check = Kappel::CheckOsImage(data, size);
    if (check.fault == Kappel::ImageFault::CabInvalid) {
        progress->ShowStatus(Kappel::ImageTexts::kCabHeaderInvalid);
        progress->ShowMessage(Kappel::ImageTexts::kCabHeaderInvalid);
        return false;
    }
    if (!check.IsValid()) {
        // Never write an OS known to be broken into the instrument's flash.
        progress->ShowStatus(Kappel::ImageFaultText(check.fault));
        progress->ShowMessage(Kappel::ImageFaultText(check.fault));
        return false;
    }
    rebootAttempts = 0;
    QueryVersion();
    return true;
}

void CUpdateEngine::QueryVersion()
{
    Ctrl::CQryVersion query(this);
    SetState(AwaitVersion);
    SendMessage(query);
    Arm(ReplyTimeoutMs());
}

void CUpdateEngine::QueryModeVersion(uint32_t mode, State next)
{
    Ctrl::CQryVersionSpec query(this);
    query.mode = mode;
    SetState(next);
    SendMessage(query);
    Arm(ReplyTimeoutMs());
}

void CUpdateEngine::SendReboot(uint32_t mode)
{
    Ctrl::CReqReboot request(this);
    request.mode = mode;
    SendMessage(request);
    // No reply: the instrument answers by going away and coming back. The
    // timer only tells the user when it does not.
    Arm(returnNoticeMs);
}

void CUpdateEngine::OnConnect()
{
    ASSERT_OWNING_THREAD(owningThread);
    const Dromund::USB::CUSBDeviceInfo* info = usbPort->GetDeviceInfo();
    const uint32_t version = info ? info->GetVendorValue4() : 0;
    const uint32_t build = info ? info->GetVendorValue5() : 0;
    OnInstrumentConnected(version, build);
}

void CUpdateEngine::OnDisconnect()
{
    ASSERT_OWNING_THREAD(owningThread);
    progress->ShowVersionSummary("");
    OnInstrumentDisconnected();
}

void CUpdateEngine::OnInstrumentConnected(uint32_t version, uint32_t build)
{
    ASSERT_OWNING_THREAD(owningThread);
    switch (state) {
    case Stopped:
        // Stopped while the instrument was away (a connect always follows a
        // disconnect): this is the user plugging it in again.
        SetState(Idle);
        [[fallthrough]];
    case Idle:
        // Sizes the send buffer for the chain's queries; only a buffer size
        // the update cannot work with fails here.
        if (!PrepareSession()) {
            EnterStopped();
            break;
        }
        QueryModeVersion(ModeOS, AwaitOSVersion);
        break;
    case AwaitUpdateModeReconnect:
        QueryVersion();
        break;
    case AwaitFinalReconnect:
        Disarm();
        if (version == expectedVersion && build == expectedBuild) {
            progress->ShowMessage("Update completed successfully.");
            SetState(Idle);
            NotifyApplicationUpdateFinished();
        } else {
            progress->ShowMessage(wxString::Format("ERROR: Update seems to have failed. %s has version %d, build %d",
                                                   InstrumentName(), static_cast<int>(version),
                                                   static_cast<int>(build)));
            EnterStopped();
        }
        break;
    default:
        EnterStopped();
        break;
    }
}

void CUpdateEngine::OnInstrumentDisconnected()
{
    ASSERT_OWNING_THREAD(owningThread);
    switch (state) {
    case Idle:
        if (usbPort->GetDeviceInfo())
            progress->ShowMessage(wxString::Format("%s disconnected.", InstrumentName()));
        else
            progress->ShowMessage(wxString::Format("Please connect your %s to the USB port.", kModelName));
        progress->EnableUpdate(false);
        break;
    case Stopped:
        SetState(Idle);
        break;
    case RebootingToUpdate:
        progress->ShowMessage("Rebooting to update mode...");
        SetState(AwaitUpdateModeReconnect);
        break;
    case RebootingToOS:
        progress->ShowMessage("Waiting for reboot to complete...");
        SetState(AwaitFinalReconnect);
        break;
    default:
        if (usbPort->GetDeviceInfo())
            progress->ShowMessage(wxString::Format("ERROR: Lost contact with %s.", InstrumentName()));
        else
            progress->ShowMessage("ERROR: Lost contact with instrument");
        EnterStopped();
        break;
    }
}

void CUpdateEngine::OnRpyVersionSpec(const Ctrl::CRpyVersionSpec& message)
{
    ASSERT_OWNING_THREAD(owningThread);
    // Outside the version chain the reply is ignored, and so must be for the
    // timer of whatever reply the engine waits for instead.
    if (state == AwaitOSVersion || state == AwaitBootVersion || state == AwaitUpdateVersion || state == AwaitTPVersion)
        Disarm();
    switch (state) {
    case AwaitOSVersion:
        OnModeVersion(ModeOS, message);
        QueryModeVersion(ModeBoot, AwaitBootVersion);
        break;
    case AwaitBootVersion:
        OnModeVersion(ModeBoot, message);
        QueryModeVersion(ModeUpdate, AwaitUpdateVersion);
        break;
    case AwaitUpdateVersion:
        OnModeVersion(ModeUpdate, message);
        QueryModeVersion(ModeTP, AwaitTPVersion);
        break;
    case AwaitTPVersion:
        OnModeVersion(ModeTP, message);
        EndVersionChain();
        break;
    default:
        break;
    }
}

void CUpdateEngine::OnModeVersion(uint32_t mode, const Ctrl::CRpyVersionSpec& message)
{
    if (message.result == 3) {
        progress->ShowStatus("Connected, but unable to get " + ModeName(mode) + " version and build.");
        modeVersions[mode] = ModeVersion{};
        return;
    }
    modeVersions[mode] = ModeVersion{message.version, message.build};
}

void CUpdateEngine::EndVersionChain()
{
    SetState(Idle);
    ReportVersionSummary();
    progress->EnableUpdate(true);
    const ModeVersion& os = modeVersions[ModeOS];
    if (os.version != kUnknown && os.build != kUnknown)
        progress->ShowStatus(wxString::Format("Your current OS is %s.", FormatVersion(os.version, os.build)));
}

void CUpdateEngine::ReportVersionSummary()
{
    const Dromund::USB::CUSBDeviceInfo* info = usbPort->GetDeviceInfo();
    wxString summary =
        wxString::Format("%s %s (HW %d): ", InstrumentName(), ModeName(info ? info->GetFirmwareKind() : 0),
                         info ? static_cast<int>(info->GetHardwareRevision()) : 0);
    const uint32_t order[] = {ModeBoot, ModeUpdate, ModeOS, ModeTP};
    for (uint32_t mode : order) {
        const ModeVersion& entry = modeVersions[mode];
        summary += wxString::Format(" %s ", ModeName(mode));
        if (entry.version == kUnknown && entry.build == kUnknown)
            summary += "n/a";
        else
            summary += wxString::Format("v%.02f b%d", entry.version / 100.0, static_cast<int>(entry.build));
        if (mode != ModeTP)
            summary += ", ";
    }
    progress->ShowVersionSummary(summary);
}

void CUpdateEngine::EnterStopped()
{
    if (state == Stopped)
        return;
    SetState(Stopped);
    NotifyApplicationUpdateFailed();
}

void CUpdateEngine::StateBroken(const char* what)
{
    progress->ShowMessage(wxString::Format("Unexpected %s. State seems broken (%d).", what, state));
    EnterStopped();
}

void CUpdateEngine::OnRpyVersion(const Ctrl::CRpyVersion& message)
{
    ASSERT_OWNING_THREAD(owningThread);
    Disarm();
    if (state != AwaitVersion) {
        StateBroken("CRpyVersion message");
        return;
    }
    if (message.mode == ModeUpdate) {
        // The state goes first: a send that fails at once stops the engine,
        // and that must not be overwritten.
        SetState(AwaitProtocols);
        Ctrl::CQryProtocol query(this);
        SendMessage(query);
        Arm(ReplyTimeoutMs());
        return;
    }
    if (rebootAttempts != 0) {
        progress->ShowMessage("ERROR: Synth is still not in update mode after reboot.");
        EnterStopped();
        return;
    }
    ++rebootAttempts;
    SetState(RebootingToUpdate);
    SendReboot(ModeUpdate);
}

void CUpdateEngine::OnRpyProtocol(const Ctrl::CRpyProtocol& message)
{
    ASSERT_OWNING_THREAD(owningThread);
    Disarm();
    if (state != AwaitProtocols) {
        StateBroken("CRpyProtocol message");
        return;
    }
    if (!message.supported[kImageTransferProtocol]) {
        progress->ShowMessage("ERROR: Instrument does not support IT-protocol.");
        EnterStopped();
        return;
    }
    itVersion = message.versions[kImageTransferProtocol];
    uiProtocolV1 = message.supported[kUIProtocol] && message.versions[kUIProtocol] == 1;
    SetState(StartingTransfer);
    rebootAttempts = 0;
    itClient.reset();
    itClient = std::make_unique<CITProtocol>(usbPort, this, progress, sendBuffer.data(), sendBufferSize, uiProtocolV1,
                                             itVersion);
    usbPort->Register(itClient.get());
    SetState(Transferring);
    itClient->WriteImage(imageData, imageSize);
}

void CUpdateEngine::ITProtocolFinished(bool ok)
{
    ASSERT_OWNING_THREAD(owningThread);
    if (state != Transferring) {
        StateBroken("ITProtocolFinished");
        return;
    }
    if (!ok) {
        EnterStopped();
        return;
    }
    progress->ShowMessage("Restarting...");
    SetState(RebootingToOS);
    SendReboot(ModeOS);
}

void CUpdateEngine::OnError(const Kappel::Port::CPortError& error)
{
    ASSERT_OWNING_THREAD(owningThread);
    const bool quietState = state == Idle || state == Stopped || state == RebootingToUpdate || state == RebootingToOS;
    if (quietState &&
        (error.code == Dromund::Port::kBulkReadFailed || error.code == Dromund::Port::kInterruptReadFailed))
        return;
    progress->ShowMessage(wxString::Format("CtrlProtocol::OnError %d (%s)", static_cast<int>(error.code),
                                           wxString::FromUTF8(GetErrorText(error))));
    EnterStopped();
}

bool CUpdateEngine::AwaitsReturn(int state)
{
    return state == RebootingToUpdate || state == AwaitUpdateModeReconnect || state == RebootingToOS ||
           state == AwaitFinalReconnect;
}

void CUpdateEngine::OnTimeout()
{
    ASSERT_OWNING_THREAD(owningThread);
    // Armed before the instrument went away: its loss has been told, and
    // nothing is awaited any more.
    if (state == Idle || state == Stopped)
        return;
    if (AwaitsReturn(state)) {
        // Still waiting: a later plug continues the update.
        progress->ShowStatus(wxString::Format(
            "Your %s has not come back after restarting. Please unplug it and plug it in again.", kModelName));
        NotifyApplicationInstrumentNotBack();
        return;
    }
    progress->ShowMessage("ERROR: Timeout: No reply from synth");
    EnterStopped();
}
