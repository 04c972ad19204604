#include "UpdateEngine.h"

#include "ITProtocol.h"
#include "osimage/ImageCheck.h"
#include "osimage/ImageTexts.h"
#include "protocol/it/ITBase.h"
#include "protocol/streams/BitStream.h"
#include "protocol/ui/UIBase.h"

#include <cerrno>

namespace Ctrl = Kappel::Protocol::Ctrl;

namespace {

constexpr const char* kModelName = "Tessaly";
constexpr uint32_t kImageTransferProtocol = Kappel::Protocol::IT::CITBase::kProtocolId;
constexpr uint32_t kUIProtocol = Kappel::Protocol::UI::CUIBase::kProtocolId;

}  // namespace

CUpdateEngine::CUpdateEngine(IUpdateObserver* observer, Dromund::Port::CInstrumentPort* usbPort)
    : CCtrlBase(usbPort), observer(observer), usbPort(usbPort), clientReports(*this)
{
    // Last: with an instrument already connected the port calls OnConnect at
    // once, and the version chain starts from here.
    usbPort->Register(this);
}

CUpdateEngine::~CUpdateEngine()
{
    // Leaving the port comes first, so that no notification reaches an engine whose client is
    // already gone.
    usbPort->Unregister(this);
    itClient.reset();
    Disarm();
}

wxString CUpdateEngine::ModeName(uint32_t mode)
{
    return Ctrl::ModeName(mode);
}

// Versions are hundredths, and only odd ones show their build: 123 with build 45 gives "v1.23,
// build 45", while 124 gives "v1.24" whatever its build.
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
    if (next != previous)
        observer->StateChanged(previous, next);
}

// The mode indexes the array directly, so it must be less than ModeCount.
std::pair<uint32_t, uint32_t> CUpdateEngine::GetModeVersion(InstrumentMode mode) const
{
    return {modeVersions[mode].version, modeVersions[mode].build};
}

bool CUpdateEngine::HasTransferFailed() const
{
    return itClient && itClient->HasFailed();
}

bool CUpdateEngine::HasChangedFlash() const
{
    return itClient && itClient->HasChangedFlash() && itClient->GetState() != CITProtocol::Done;
}

void CUpdateEngine::SendMessage(Kappel::Port::CMsgBase& message)
{
    // The stream takes its size in bits. PrepareSession must have sized the buffer before the
    // first message, and its upper limit keeps the product within int32_t: 1048576 bytes are
    // 8388608 bits.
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
        observer->ShowStatus(TextKind::Error, text);
        // The message line has always said it in its own words for this one.
        observer->ShowMessage(TextKind::Error, check.fault == Kappel::ImageFault::CabInvalid
                                                   ? Kappel::ImageTexts::kCabInvalidMessage
                                                   : text);
        return false;
    }
    expectedVersion = check.version;
    expectedBuild = check.build;
    observer->ShowImageVersion(FormatVersion(expectedVersion, expectedBuild));
    return true;
}

bool CUpdateEngine::PrepareSession()
{
    if (state != Idle) {
        observer->ShowMessage(TextKind::Error, "Cannot process files if not idle.");
        return false;
    }
    if (!usbPort->IsOpen()) {
        observer->ShowMessage(TextKind::Error, wxString::Format("ERROR: No %s connected.", kModelName));
        return false;
    }
    const uint32_t bufferSize = usbPort->GetMaxMessageSize();
    if (bufferSize < kMinBufferSize || bufferSize > kMaxBufferSize) {
        // A size the instrument reports; never trusted with an allocation.
        observer->ShowMessage(TextKind::Error,
                              wxString::Format("ERROR: %s reports a message buffer of %u bytes, but an update needs %u "
                                               "to %u bytes. Please contact Aurin Keyboards.",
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
        observer->ShowStatus(TextKind::Error, Kappel::ImageTexts::kCabHeaderInvalid);
        observer->ShowMessage(TextKind::Error, Kappel::ImageTexts::kCabHeaderInvalid);
        return false;
    }
    if (!check.IsValid()) {
        // Never write an OS known to be broken into the instrument's flash.
        observer->ShowStatus(TextKind::Error, Kappel::ImageFaultText(check.fault));
        observer->ShowMessage(TextKind::Error, Kappel::ImageFaultText(check.fault));
        return false;
    }
    rebootAttempts = 0;
    endTold = false;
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

// One link of the version chain: next is the state in which OnRpyVersionSpec will accept the
// reply, so it has to belong to the mode being asked for.
void CUpdateEngine::QueryModeVersion(uint32_t mode, State next)
{
    Ctrl::CQryVersionSpec query(this);
    query.mode = mode;
    SetState(next);
    SendMessage(query);
    Arm(ReplyTimeoutMs());
}

// The caller sets the rebooting state beforehand, because OnInstrumentDisconnected tells an
// expected departure from a lost instrument by that state alone.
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
    // Version and build come from the USB device information, so the check after the final reboot
    // needs no query. Without that information both are 0.
    const uint32_t version = info ? info->GetVendorValue4() : 0;
    const uint32_t build = info ? info->GetVendorValue5() : 0;
    OnInstrumentConnected(version, build);
}

void CUpdateEngine::OnDisconnect()
{
    ASSERT_OWNING_THREAD(owningThread);
    observer->ShowVersionSummary("");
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
        // A new instrument, or the same one plugged in again: how its run
        // ends is told anew.
        endTold = false;
        // Sizes the send buffer for the chain's queries; only a buffer size
        // the update cannot work with fails here.
        if (!PrepareSession()) {
            EnterStopped(FailureCause::Unusable);
            break;
        }
        QueryModeVersion(Ctrl::ModeOS, AwaitOSVersion);
        break;
    case AwaitUpdateModeReconnect:
        QueryVersion();
        break;
    case AwaitFinalReconnect:
        Disarm();
        if (version == expectedVersion && build == expectedBuild) {
            observer->ShowMessage(TextKind::Verdict, "Update completed successfully.");
            SetState(Idle);
            UpdateEnd end;
            end.verified = true;
            end.versionAfter = version;
            end.buildAfter = build;
            TellEnd(end);
        } else {
            observer->ShowMessage(
                TextKind::Error,
                wxString::Format("ERROR: Update seems to have failed. %s has version %d, build %d", InstrumentName(),
                                 static_cast<int>(version), static_cast<int>(build)));
            UpdateEnd end;
            end.cause = FailureCause::WrongVersion;
            end.versionAfter = version;
            end.buildAfter = build;
            EnterStopped(end);
        }
        break;
    default:
        EnterStopped(FailureCause::OutOfTurn);
        break;
    }
}

void CUpdateEngine::OnInstrumentDisconnected()
{
    ASSERT_OWNING_THREAD(owningThread);
    switch (state) {
    case Idle:
        if (usbPort->GetDeviceInfo())
            observer->ShowMessage(TextKind::Status, wxString::Format("%s disconnected.", InstrumentName()));
        else
            observer->ShowMessage(TextKind::Status,
                                  wxString::Format("Please connect your %s to the USB port.", kModelName));
        observer->EnableUpdate(false);
        break;
    case Stopped:
        SetState(Idle);
        break;
    case RebootingToUpdate:
        observer->ShowMessage(TextKind::Progress, "Rebooting to update mode...");
        SetState(AwaitUpdateModeReconnect);
        break;
    case RebootingToOS:
        observer->ShowMessage(TextKind::Progress, "Waiting for reboot to complete...");
        SetState(AwaitFinalReconnect);
        break;
    default:
        // The image-transfer client's failure ended the update, and the
        // instrument going now is the user doing the next step: no news.
        if (StoppedAfterTheEnd())
            break;
        UpdateEnd end;
        end.cause = FailureCause::LostContact;
        // Without the instrument's name the text is no plain reason.
        end.reasonShown = usbPort->GetDeviceInfo() != nullptr;
        if (end.reasonShown)
            observer->ShowMessage(TextKind::Error, wxString::Format("ERROR: Lost contact with %s.", InstrumentName()));
        else
            observer->ShowMessage(TextKind::Error, "ERROR: Lost contact with instrument");
        EnterStopped(end);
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
        OnModeVersion(Ctrl::ModeOS, message);
        QueryModeVersion(Ctrl::ModeBoot, AwaitBootVersion);
        break;
    case AwaitBootVersion:
        OnModeVersion(Ctrl::ModeBoot, message);
        QueryModeVersion(Ctrl::ModeUpdate, AwaitUpdateVersion);
        break;
    case AwaitUpdateVersion:
        OnModeVersion(Ctrl::ModeUpdate, message);
        QueryModeVersion(Ctrl::ModeTP, AwaitTPVersion);
        break;
    case AwaitTPVersion:
        OnModeVersion(Ctrl::ModeTP, message);
        EndVersionChain();
        break;
    default:
        break;
    }
}

void CUpdateEngine::OnModeVersion(uint32_t mode, const Ctrl::CRpyVersionSpec& message)
{
    if (message.result == Ctrl::CRpyVersionSpec::kCannotTell) {
        observer->ShowStatus(TextKind::Status,
                             "Connected, but unable to get " + ModeName(mode) + " version and build.");
        modeVersions[mode] = ModeVersion{};
        return;
    }
    modeVersions[mode] = ModeVersion{message.version, message.build};
}

void CUpdateEngine::EndVersionChain()
{
    SetState(Idle);
    ReportVersionSummary();
    observer->EnableUpdate(true);
    const ModeVersion& os = modeVersions[Ctrl::ModeOS];
    if (os.version != kUnknown && os.build != kUnknown)
        observer->ShowStatus(TextKind::Status,
                             wxString::Format("Your current OS is %s.", FormatVersion(os.version, os.build)));
}

void CUpdateEngine::ReportVersionSummary()
{
    const Dromund::USB::CUSBDeviceInfo* info = usbPort->GetDeviceInfo();
    wxString summary =
        wxString::Format("%s %s (HW %d): ", InstrumentName(), ModeName(info ? info->GetFirmwareKind() : 0),
                         info ? static_cast<int>(info->GetHardwareRevision()) : 0);
    const uint32_t order[] = {Ctrl::ModeBoot, Ctrl::ModeUpdate, Ctrl::ModeOS, Ctrl::ModeTP};
    for (uint32_t mode : order) {
        const ModeVersion& entry = modeVersions[mode];
        summary += wxString::Format(" %s ", ModeName(mode));
        if (entry.version == kUnknown && entry.build == kUnknown)
            summary += "n/a";
        else
            summary += wxString::Format("v%.02f b%d", entry.version / 100.0, static_cast<int>(entry.build));
        if (mode != Ctrl::ModeTP)
            summary += ", ";
    }
    observer->ShowVersionSummary(summary);
}

void CUpdateEngine::EnterStopped(FailureCause cause)
{
    UpdateEnd end;
    end.cause = cause;
    EnterStopped(end);
}

void CUpdateEngine::EnterStopped(const UpdateEnd& end)
{
    if (state == Stopped)
        return;
    SetState(Stopped);
    TellEnd(end);
}

// An update ends once: after an image-transfer client's failure the engine
// waits in Transferring and may stop on the same cause, which is no second
// end.
void CUpdateEngine::TellEnd(UpdateEnd end)
{
    if (endTold)
        return;
    if (!end.verified && end.cause != FailureCause::NotBack)
        endTold = true;
    end.osIncomplete = end.osIncomplete || (!end.verified && HasChangedFlash());
    observer->UpdateEnded(end);
}

bool CUpdateEngine::StoppedAfterTheEnd()
{
    if (!endTold)
        return false;
    SetState(Stopped);
    return true;
}

void CUpdateEngine::StateBroken(const char* what)
{
    if (StoppedAfterTheEnd())
        return;
    observer->ShowMessage(TextKind::Error, wxString::Format("Unexpected %s. State seems broken (%d).", what, state));
    EnterStopped(FailureCause::OutOfTurn);
}

void CUpdateEngine::OnRpyVersion(const Ctrl::CRpyVersion& message)
{
    ASSERT_OWNING_THREAD(owningThread);
    Disarm();
    if (state != AwaitVersion) {
        StateBroken("CRpyVersion message");
        return;
    }
    if (message.mode == Ctrl::ModeUpdate) {
        // The state goes first: a send that fails at once stops the engine,
        // and that must not be overwritten.
        SetState(AwaitProtocols);
        Ctrl::CQryProtocol query(this);
        SendMessage(query);
        Arm(ReplyTimeoutMs());
        return;
    }
    if (rebootAttempts != 0) {
        observer->ShowMessage(TextKind::Error, "ERROR: Synth is still not in update mode after reboot.");
        EnterStopped(FailureCause::NotInUpdateMode);
        return;
    }
    ++rebootAttempts;
    SetState(RebootingToUpdate);
    SendReboot(Ctrl::ModeUpdate);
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
        observer->ShowMessage(TextKind::Error, "ERROR: Instrument does not support IT-protocol.");
        EnterStopped(FailureCause::NoImageTransfer);
        return;
    }
    itVersion = message.versions[kImageTransferProtocol];
    uiProtocolV1 = message.supported[kUIProtocol] && message.versions[kUIProtocol] == 1;
    SetState(StartingTransfer);
    rebootAttempts = 0;
    itClient.reset();
    itClient = std::make_unique<CITProtocol>(usbPort, this, &clientReports, sendBuffer.data(), sendBufferSize,
                                             uiProtocolV1, itVersion);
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
        EnterStopped(FailureCause::OutOfTurn);
        return;
    }
    observer->ShowMessage(TextKind::Progress, "Restarting...");
    SetState(RebootingToOS);
    SendReboot(Ctrl::ModeOS);
}

void CUpdateEngine::OnError(const Kappel::Port::CPortError& error)
{
    ASSERT_OWNING_THREAD(owningThread);
    const bool quietState = state == Idle || state == Stopped || state == RebootingToUpdate || state == RebootingToOS;
    if (quietState &&
        (error.code == Dromund::Port::kBulkReadFailed || error.code == Dromund::Port::kInterruptReadFailed))
        return;
    // The port tells the image-transfer client of its error first: when
    // that ended the update, this is the same error heard again.
    if (StoppedAfterTheEnd())
        return;
    observer->ShowMessage(TextKind::Error,
                          wxString::Format("CtrlProtocol::OnError %d (%s)", static_cast<int>(error.code),
                                           wxString::FromUTF8(GetErrorText(error))));
    UpdateEnd end;
    // A transfer that fails for want of the device is the instrument
    // leaving, whichever of the two the port tells first.
    end.cause = error.detail == ENODEV ? FailureCause::LostContact : FailureCause::PortError;
    end.portError = error;
    EnterStopped(end);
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
        observer->ShowStatus(TextKind::Error,
                             wxString::Format("Your %s has not come back after restarting. Please unplug it and plug "
                                              "it in again.",
                                              kModelName));
        UpdateEnd notBack;
        notBack.cause = FailureCause::NotBack;
        TellEnd(notBack);
        return;
    }
    observer->ShowMessage(TextKind::Error, "ERROR: Timeout: No reply from synth");
    EnterStopped(FailureCause::NoReply);
}
