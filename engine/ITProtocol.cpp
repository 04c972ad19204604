#include "ITProtocol.h"

#include "UIProtocol.h"
#include "osimage/SectionChecksum.h"
#include "protocol/port/PortBase.h"
#include "protocol/streams/BitStream.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace IT = Kappel::Protocol::IT;
using Dromund::Protocol::UI::CUIProtocol;
using Dromund::Protocol::UI::DisplayItem;

namespace {
// Shared by all clients in the process, so a value set by a test stays in force until it is set
// again.
int pauseAfterEraseMs = CITProtocol::kPauseAfterEraseMs;
}

int CITProtocol::PauseAfterEraseMs()
{
    return pauseAfterEraseMs;
}

void CITProtocol::SetPauseAfterEraseMsForTests(int milliseconds)
{
    pauseAfterEraseMs = milliseconds;
}

CITProtocol::CITProtocol(Kappel::Port::CPortBase* port, IITFinish* finish, IUpdateObserver* report, uint8_t* sendBuffer,
                         uint32_t sendBufferSize, bool uiEnabled, uint32_t itVersion)
    : CITBase(port, itVersion),
      report(report),
      finish(finish),
      usbPort(port),
      sendBuffer(sendBuffer),
      sendBufferSize(sendBufferSize),
      uiEnabled(uiEnabled)
{
    // One chunk fills one whole port message: everything but the frame's
    // header, its trailer and the chunk's own length field.
    const uint32_t overhead = port->GetHeaderSize() + port->GetTrailerSize() + 4;
    chunkSize = sendBufferSize > overhead ? std::min(sendBufferSize - overhead, kMaxChunkSize) : 0;
    chunkBuffer.resize(chunkSize);
    pauseTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (state == PausingAfterErase)
            StartReceiving();
    });
}

CITProtocol::~CITProtocol()
{
    usbPort->Unregister(this);
    Disarm();
    pauseTimer.Stop();
}

// Only starts the update: true says nothing about the outcome, which is reported later. The image
// is not copied here, and chunks are read from `data` throughout the transfer, so the caller must
// keep it alive and unchanged until then.
bool CITProtocol::WriteImage(const uint8_t* data, uint32_t size)
{
    ASSERT_OWNING_THREAD(owningThread);
    succeeded = false;
    imageData = data;
    imageSize = size;
    if (!uiEnabled) {
        QueryMemoryInfo();
        return true;
    }
    state = AwaitUIInfo;
    uiClient = std::make_unique<CUIProtocol>(usbPort, this);
    uiClient->QueryInfo();
    return true;
}

void CITProtocol::SendMessage(Kappel::Port::CMsgBase& message)
{
    // The stream takes its size in bits, so a buffer of 1024 bytes is passed as 8192. Every
    // message is written from the start of the same buffer, over the one before.
    Kappel::CBitStreamO out(sendBuffer, static_cast<int32_t>(sendBufferSize * 8));
    message.Write(out);
    Send(out);
}

void CITProtocol::StateBroken(const char* what)
{
    report->ShowMessage(TextKind::Error, wxString::Format("Unexpected %s. State seems broken (%d).", what, state));
    Fail(FailureCause::OutOfTurn);
}

void CITProtocol::Fail(FailureCause cause)
{
    UpdateEnd end;
    end.cause = cause;
    Fail(end);
}

void CITProtocol::Fail(UpdateEnd end)
{
    if (state == Failed)
        return;
    state = Failed;
    // Failed after its transfer was closed (a reply out of turn while the
    // display is handed back), the client must not report the success of
    // that transfer afterwards.
    succeeded = false;
    // A failed client waits for nothing: a timer left running would tell of
    // a time-out long after the failure was told.
    Disarm();
    pauseTimer.Stop();
    end.osIncomplete = flashChanged;
    report->UpdateEnded(end);
}

void CITProtocol::Refused(RefusedRequest request, uint32_t resultCode)
{
    UpdateEnd end;
    end.cause = FailureCause::Refused;
    end.refused = request;
    end.resultCode = resultCode;
    Fail(end);
}

void CITProtocol::QueryMemoryInfo()
{
    IT::CQryInfo query(this);
    // Set before the request leaves, because OnRpyInfo treats a reply in any other state as
    // broken.
    state = AwaitMemoryInfo;
    SendMessage(query);
    Arm(ReplyTimeoutMs());
}

bool CITProtocol::IsOver() const
{
    return state == Failed || state == Done;
}

void CITProtocol::OnInfoRecevied(bool, uint32_t count, const DisplayItem* items)
{
    ASSERT_OWNING_THREAD(owningThread);
    if (IsOver())
        return;
    uiShowsText = std::any_of(items, items + count, [](const DisplayItem& item) { return item.first == 0; });
    if (state != AwaitUIInfo) {
        StateBroken("OnInfoRecevied");
        return;
    }
    if (uiClient->Begin() != CUIProtocol::kSent)
        AfterUIBegin(true);
}

void CITProtocol::AfterUIBegin(bool)
{
    ASSERT_OWNING_THREAD(owningThread);
    if (IsOver())
        return;
    if (state != AwaitUIInfo) {
        StateBroken("AfterUIBegin");
        return;
    }
    QueryMemoryInfo();
}

void CITProtocol::OnRpyInfo(const IT::CRpyInfo& message)
{
    Disarm();
    // A failed or finished client waits for nothing: what comes late is no
    // news.
    if (state == Failed || state == Done)
        return;
    if (state != AwaitMemoryInfo) {
        StateBroken("CRpyInfo message");
        return;
    }
    const auto& list = message.lists[0];
    // The flash layout is the instrument's word: without a region, or with
    // sectors of no size, no number of sectors ever holds the image.
    if (list.count == 0) {
        report->ShowStatus(TextKind::Error,
                           "ERROR: Synth reports no flash memory for the update. Please contact Aurin Keyboards.");
        Fail(FailureCause::Unusable);
        return;
    }
    const auto& region = list.regions[0];
    if (region.sectorSize == 0) {
        report->ShowStatus(TextKind::Error,
                           "ERROR: Synth reports a flash sector size of 0. Please contact Aurin Keyboards.");
        Fail(FailureCause::Unusable);
        return;
    }
    flashAddress = region.baseAddress;
    sectorsNeeded = static_cast<uint32_t>(std::ceil(static_cast<double>(imageSize) / region.sectorSize));
    sectorIndex = 0;
    if (sectorsNeeded > region.sectorCount) {
        const uint32_t capacity = region.sectorCount * region.sectorSize;
        report->ShowStatus(TextKind::Error, wxString::Format("Error: File is too big! Memory is only %d KB.",
                                                             static_cast<int>(capacity >> 10)));
        Fail(FailureCause::Unusable);
        return;
    }
    if (!uiEnabled) {
        EraseFirstSector();
    } else if (uiShowsText) {
        state = ShowingErasing;
        uiClient->Text("Erasing...");
        AfterUIText();
    } else {
        state = StartingErase;
        uiClient->Progress(0);
        AfterUIProgress();
    }
}

void CITProtocol::SendEraseRequest()
{
    IT::CReqErase request(this);
    request.memory = 0;
    request.reserved = 0;
    request.sector = sectorIndex;
    state = AwaitErase;
    flashChanged = true;
    SendMessage(request);
    Arm(ReplyTimeoutMs());
}

void CITProtocol::EraseFirstSector()
{
    report->ShowMessage(TextKind::Progress, "Freeing space for update...");
    report->SetProgress(0);
    SendEraseRequest();
}

void CITProtocol::EraseNextSector()
{
    SendEraseRequest();
}

void CITProtocol::OnAckErase(const IT::CAckErase& message)
{
    Disarm();
    // A failed or finished client waits for nothing: what comes late is no
    // news.
    if (state == Failed || state == Done)
        return;
    if (state != AwaitErase) {
        StateBroken("CAckErase message");
        return;
    }
    if (message.result != 0) {
        report->ShowStatus(TextKind::Error, wxString::Format("Erase sector %d failed", static_cast<int>(sectorIndex)));
        UpdateEnd end;
        end.cause = FailureCause::Refused;
        end.refused = RefusedRequest::Erase;
        end.resultCode = message.result;
        end.sector = sectorIndex;
        Fail(end);
        return;
    }
    ++sectorIndex;
    if (sectorIndex < sectorsNeeded) {
        const int percent = static_cast<int>(static_cast<double>(sectorIndex) / sectorsNeeded * 30);
        report->SetProgress(percent);
        if (uiEnabled) {
            state = ErasingNext;
            uiClient->Progress(percent);
            AfterUIProgress();
        } else {
            EraseNextSector();
        }
        return;
    }
    report->SetProgress(50);
    if (PauseAfterEraseMs() > 0) {
        state = PausingAfterErase;
        pauseTimer.StartOnce(PauseAfterEraseMs());
        return;
    }
    StartReceiving();
}

void CITProtocol::StartReceiving()
{
    if (uiShowsText) {
        state = ShowingReceiving;
        uiClient->Text("Receiving...");
        AfterUIText();
    } else {
        BeginTransfer();
    }
}

void CITProtocol::BeginTransfer()
{
    report->ShowMessage(TextKind::Progress, "Sending update...");
    succeeded = false;
    dataChecksum = 0;
    bytesLeft = imageSize;
    bytesSent = 0;
    IT::CReqXfrBegin request(this);
    request.memory = 0;
    request.reserved = 0;
    request.address = flashAddress;
    request.length = imageSize;
    state = AwaitXfrBegin;
    SendMessage(request);
    Arm(ReplyTimeoutMs());
}

void CITProtocol::OnAckXfrBegin(const IT::CAckXfrBegin& message)
{
    Disarm();
    // A failed or finished client waits for nothing: what comes late is no
    // news.
    if (state == Failed || state == Done)
        return;
    if (state != AwaitXfrBegin) {
        StateBroken("CAckXfrBegin message");
        return;
    }
    if (message.result != 0) {
        report->ShowMessage(TextKind::Error, "ERROR: Unable to initiate data transfer.");
        Refused(RefusedRequest::TransferBegin, message.result);
        return;
    }
    // The accepted begin counts as the acknowledgement that asks for the
    // first chunk.
    state = AwaitXfrData;
    Arm(ReplyTimeoutMs());
    HandleDataAccepted();
}

void CITProtocol::OnAckXfrData(const IT::CAckXfrData& message)
{
    Disarm();
    // A failed or finished client waits for nothing: what comes late is no
    // news.
    if (state == Failed || state == Done)
        return;
    if (state != AwaitXfrData) {
        StateBroken("CAckXfrData message");
        return;
    }
    if (message.result != 0) {
        // Stopping silently would leave the user before a frozen progress bar.
        report->ShowMessage(TextKind::Error, "ERROR: Sending update failed.");
        Refused(RefusedRequest::TransferData, message.result);
        return;
    }
    HandleDataAccepted();
}

void CITProtocol::HandleDataAccepted()
{
    Disarm();
    const double sent = static_cast<double>(imageSize - bytesLeft);
    const int percent = imageSize == 0 ? 100 : static_cast<int>(sent / imageSize * 70 + 30);
    report->SetProgress(percent);
    if (uiEnabled) {
        state = SendingData;
        uiClient->Progress(percent);
        AfterUIProgress();
    } else {
        SendNextChunk();
    }
}

void CITProtocol::SendNextChunk()
{
    if (bytesLeft > 0) {
        // The last chunk may be shorter: 2500 bytes in chunks of 1008 go out as 1008, 1008 and
        // 484. The call after that finds nothing left and sends the end request instead.
        const uint32_t n = std::min(chunkSize, bytesLeft);
        std::memcpy(chunkBuffer.data(), imageData + bytesSent, n);
        IT::CReqXfrData request(this);
        request.data = chunkBuffer.data();
        request.length = n;
        dataChecksum += Kappel::SectionChecksum(chunkBuffer.data(), n, 0);
        bytesSent += n;
        bytesLeft -= n;
        state = AwaitXfrData;
        SendMessage(request);
        Arm(ReplyTimeoutMs());
        return;
    }
    IT::CReqXfrEnd request(this);
    // The chunk checksums are summed in 32 bits, but only the low 16 bits are sent: 0x12345
    // becomes 0x2345.
    request.checksum = static_cast<uint16_t>(dataChecksum);
    state = AwaitXfrEnd;
    SendMessage(request);
    Arm(ReplyTimeoutMs());
}

void CITProtocol::OnAckXfrEnd(const IT::CAckXfrEnd& message)
{
    Disarm();
    // A failed or finished client waits for nothing: what comes late is no
    // news.
    if (state == Failed || state == Done)
        return;
    if (state != AwaitXfrEnd) {
        StateBroken("CAckXfrEnd message");
        return;
    }
    if (message.result != 0) {
        report->ShowMessage(TextKind::Error, "ERROR: Update was not accepted by the instrument.");
        Refused(RefusedRequest::TransferEnd, message.result);
        return;
    }
    state = Done;
    succeeded = true;
    Finish();
}

void CITProtocol::Finish()
{
    // If the end message was not sent, the report is made right here, so the engine hears of the
    // success even when the display cannot be handed back.
    if (uiEnabled && uiClient && uiClient->End() == CUIProtocol::kSent)
        return;  // AfterUIEnd reports to the engine once the display is handed back
    finish->ITProtocolFinished(succeeded);
}

void CITProtocol::AfterUIEnd(bool)
{
    ASSERT_OWNING_THREAD(owningThread);
    finish->ITProtocolFinished(succeeded);
}

void CITProtocol::AfterUIText()
{
    if (IsOver())
        return;
    if (state == ShowingErasing) {
        state = StartingErase;
        uiClient->Progress(0);
        AfterUIProgress();
    } else if (state == ShowingReceiving) {
        BeginTransfer();
    } else {
        StateBroken("AfterUIText");
    }
}

void CITProtocol::AfterUIProgress()
{
    if (IsOver())
        return;
    switch (state) {
    case SendingData:
        SendNextChunk();
        break;
    case StartingErase:
        EraseFirstSector();
        break;
    case ErasingNext:
        EraseNextSector();
        break;
    default:
        report->ShowMessage(TextKind::Error, "ERROR: Progress sending failed");
        Fail(FailureCause::OutOfTurn);
        break;
    }
}

void CITProtocol::OnDisconnect()
{
    ASSERT_OWNING_THREAD(owningThread);
    // No reply can come from an instrument that is gone, and the engine tells
    // the user that it is: a time-out later would only add a wrong text.
    Disarm();
    pauseTimer.Stop();
    // Failed without telling the application: the engine reports the loss.
    if (state != Done)
        state = Failed;
}

void CITProtocol::OnError(const Kappel::Port::CPortError& error)
{
    ASSERT_OWNING_THREAD(owningThread);
    // Done, nothing is awaited; failed, nothing further happens.
    if (state == Done || state == Failed)
        return;
    report->ShowMessage(TextKind::Error, wxString::Format("CITProtocol::OnError %d (%s)", static_cast<int>(error.code),
                                                          wxString::FromUTF8(GetErrorText(error))));
    UpdateEnd end;
    // A transfer that fails for want of the device is the instrument
    // leaving, whichever of the two the port tells first.
    end.cause = error.detail == ENODEV ? FailureCause::LostContact : FailureCause::PortError;
    end.portError = error;
    Fail(end);
}

void CITProtocol::OnTimeout()
{
    ASSERT_OWNING_THREAD(owningThread);
    if (state == Done || state == Failed)
        return;
    report->ShowMessage(TextKind::Error, "ERROR: Timeout: No reply from synth");
    succeeded = false;
    Fail(FailureCause::NoReply);
}
