#include "usb/manager/USBMan.h"

#include "usb/identification/SupportedDrivers.h"
#include "usb/manager/WriteSequence.h"

#include "platform/usb/LegacyControlCodes.h"
#include "protocol/ctrl/CtrlBase.h"
#include "protocol/ctrl/CtrlMessages.h"
#include "protocol/port/OfflinePort.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace Dromund::USB {

namespace {

using namespace Platform::USB;
using std::chrono::milliseconds;

// A version query of the control protocol. The instrument answers it, which
// completes an outstanding read before the pipes are aborted.
const std::vector<uint8_t>& ReleaseMessage()
{
    static const std::vector<uint8_t> frame = [] {
        Kappel::Port::COfflinePort port;
        Kappel::Protocol::Ctrl::CCtrlBase control(&port);
        Kappel::Protocol::Ctrl::CQryVersion query(&control);
        return Kappel::Port::COfflinePort::Frame(query);
    }();
    return frame;
}

constexpr int kEventQueueDrainLimit = 1024;
constexpr milliseconds kLegacyOpeningWindow{50};
constexpr milliseconds kWriteSyncPendingLimit{100};
constexpr milliseconds kReleasePoll{5};
constexpr int kReleasePolls = 100;
constexpr milliseconds kLegacyWritePoll{10};
// How long a write may take before the device counts as no longer taking
// data; the transfer backends give their writes the same limit.
constexpr milliseconds kWriteLimit{5000};
// A write waits this much longer for the one before it: a backend that
// cancels at the limit itself reports it first, and only a write without a
// limit of its own is cancelled by the waiting one.
constexpr milliseconds kWriteCancelGrace{1000};
constexpr milliseconds kFlushLimit{1000};
constexpr milliseconds kFlushPoll{1};

[[noreturn]] void Fail(int32_t code, int systemError)
{
    throw XUSBException({code, systemError});
}

bool Started(int error)
{
    return error == 0 || error == kPending;
}

bool IsInPipe(uint8_t pipeId)
{
    return (pipeId & 0x80) != 0;
}

}  // namespace

DeviceSlot& CUSBMan::SlotFor(uint8_t slot, int32_t failureCode) const
{
    if (slot >= slotCount)
        Fail(failureCode, ENODEV);
    return *slots[slot];
}

void CUSBMan::OpenPort(uint8_t slotNumber, IStreamCallback* callback)
{
    ASSERT_OWNING_THREAD(owningThread);
    DeviceSlot& slot = SlotFor(slotNumber, ResultOpenFailed);
    if (slot.path.empty())
        Fail(ResultOpenFailed, ENODEV);
    slot.shared.callback = callback;
    std::unique_ptr<IDeviceFile> file;
    if (int error = host.Open(slot.path, OpenAccess::ReadWrite, &file)) {
        if (IsAccessDenied(error)) {
            SetDeviceInUse(slotNumber, true);
            ReportDeviceError(slotNumber, {ResultDeviceBusy, error});
            Fail(ResultDeviceBusy, 0);
        }
        Fail(ResultOpenFailed, error);
    }
    slot.SetFile(std::move(file));
    slot.shared.readPending = false;
    slot.shared.ClearWritePending();
    slot.shared.opening = false;

    bool winUSB = knownInterfaces.GetGuid(knownInterfaces.IndexOf(slot.path)) == WinUSBInterfaceClass();
    try {
        if (winUSB)
            SetUpWinUSB(slot);
        else if (slot.hasEventChannel)
            SetUpLegacyEventChannel(slot);
        slot.open = true;
        slot.shared.closing = false;
        slot.shared.ClearWritePending();
        slot.shared.readPending = false;
        StartReading(slot);
    } catch (const XUSBException&) {
        // Nothing of a failed open stays behind: no thread, no event, no file.
        FinishClosing(slot);
        throw;
    }
}

void CUSBMan::SetUpWinUSB(DeviceSlot& slot)
{
    if (int error = slot.file->OpenWinUSB(&slot.winusb))
        Fail(ResultOpenFailed, error);
    InterfaceSettings settings;
    if (int error = slot.winusb->QueryInterfaceSettings(0, &settings))
        Fail(ResultOpenFailed, error);
    for (uint8_t i = 0; i < settings.endpointCount; ++i) {
        PipeInfo pipe;
        if (slot.winusb->QueryPipe(0, i, &pipe) != 0)
            continue;
        // Interrupt data only ever comes in: an interrupt OUT endpoint is
        // not the pipe to read it from.
        if (pipe.type == PipeType::Interrupt && IsInPipe(pipe.pipeId))
            slot.interruptPipe = pipe.pipeId;
        else if (pipe.type == PipeType::Bulk && IsInPipe(pipe.pipeId))
            slot.bulkInPipe = pipe.pipeId;
        else if (pipe.type == PipeType::Bulk)
            slot.bulkOutPipe = pipe.pipeId;
    }
    if (slot.interruptPipe == 0 || slot.bulkInPipe == 0 || slot.bulkOutPipe == 0)
        Fail(ResultOpenFailed, ENODEV);

    using Platform::CEvent;
    slot.interruptEvent = std::make_unique<CEvent>(CEvent::ResetMode::Manual);
    slot.readEvent = std::make_unique<CEvent>(CEvent::ResetMode::Manual);
    slot.writeEvent = std::make_unique<CEvent>(CEvent::ResetMode::Manual);
    slot.stopEvent = std::make_unique<CEvent>(CEvent::ResetMode::Auto);
    slot.readerThread = std::thread(&CUSBMan::PipeReaderThread, this, std::ref(slot));

    if (int error = slot.winusb->SetPipePolicy(slot.bulkOutPipe, PipePolicy::ShortPacketTerminate, true))
        Fail(ResultOpenFailed, error);
}

void CUSBMan::SetUpLegacyEventChannel(DeviceSlot& slot)
{
    // Records queued before this open belong to nobody.
    for (int i = 0; i < kEventQueueDrainLimit; ++i) {
        uint8_t record[kEventRecordSize];
        size_t returned = 0;
        if (int error = slot.file->IoControl(kControlTakeEventRecord, nullptr, 0, record, sizeof record, &returned))
            Fail(ResultInterruptFailed, error);
        if (returned == 0)
            break;
    }
    if (int error = slot.file->RegisterEvent(*slotEvents[slot.index]))
        Fail(ResultRegisterEventFailed, error);
}

void CUSBMan::StartReading(DeviceSlot& slot)
{
    if (slot.IsWinUSB()) {
        ReadAsync(slot.index, slot.shared.readBuffer.get(), kBufferSize);
        return;
    }
    // A legacy driver may fail the first read while the device settles; for
    // 50 ms such a failure counts as success and the read is started again.
    slot.shared.opening = true;
    if (int error = slot.file->BindCompletionQueue(completionPort, slot.index))
        Fail(ResultCompletionQueueFailed, error);
    ReadAsync(slot.index, slot.shared.readBuffer.get(), kBufferSize);
    std::this_thread::sleep_for(kLegacyOpeningWindow);
    slot.shared.opening = false;
}

bool CUSBMan::ReadAsync(uint8_t slotNumber, uint8_t* buffer, size_t length)
{
    ASSERT_OWNING_THREAD(owningThread);
    DeviceSlot& slot = SlotFor(slotNumber, ResultReadFailed);
    if (slot.shared.readPending.exchange(true))
        Fail(ResultReadAlreadyPending, 0);
    int error = EBADF;
    if (slot.IsWinUSB()) {
        slot.readEvent->Reset();
        slot.shared.readOverlapped.Reset(slot.readEvent.get());
        error = slot.winusb->ReadPipe(slot.bulkInPipe, buffer, length, slot.shared.readOverlapped);
    } else if (slot.file) {
        slot.shared.legacyReadOverlapped.Reset();
        error = slot.file->Read(buffer, length, slot.shared.legacyReadOverlapped);
    }
    // A read that finished at once has signalled its completion like any
    // other, so it is delivered exactly once, by the completing thread.
    if (Started(error))
        return true;
    slot.shared.readPending = false;
    Fail(ResultReadFailed, error);
}

int32_t CUSBMan::WriteAsync(uint8_t slotNumber, const uint8_t* data, size_t length, uint64_t userValue)
{
    ASSERT_OWNING_THREAD(owningThread);
    if (length > kBufferSize)
        Fail(ResultWriteFailed, 0);
    DeviceSlot& slot = SlotFor(slotNumber, ResultWriteFailed);
    if (!slot.file)
        Fail(ResultWriteFailed, EBADF);
    // The GUI thread waits here, never for longer than a write may take. A
    // write still outstanding then is cancelled, and its completion reports
    // it failed.
    if (!slot.shared.TakeWriteTurn(kWriteLimit + kWriteCancelGrace)) {
        CancelWrite(slot);
        Fail(ResultWriteFailed, ETIMEDOUT);
    }

    slot.shared.writeUserValue = userValue;
    int32_t sequence = ProcessWriteSequence().Next();
    slot.shared.writeSequence = sequence;
    std::memcpy(slot.shared.writeBuffer.get(), data, length);
    int error = 0;
    if (slot.IsWinUSB()) {
        slot.writeEvent->Reset();
        slot.shared.writeOverlapped.Reset(slot.writeEvent.get());
        error = slot.winusb->WritePipe(slot.bulkOutPipe, slot.shared.writeBuffer.get(), length,
                                       slot.shared.writeOverlapped);
    } else {
        slot.shared.legacyWriteOverlapped.Reset();
        error = slot.file->Write(slot.shared.writeBuffer.get(), length, slot.shared.legacyWriteOverlapped);
    }
    if (Started(error))
        return sequence;
    slot.shared.ClearWritePending();
    Fail(ResultWriteFailed, error);
}

size_t CUSBMan::WriteSync(uint8_t slotNumber, const uint8_t* data, size_t length)
{
    ASSERT_OWNING_THREAD(owningThread);
    DeviceSlot& slot = SlotFor(slotNumber, ResultWriteFailed);
    if (!slot.file)
        Fail(ResultWriteFailed, EBADF);
    if (!slot.shared.AwaitNoWritePending(kWriteSyncPendingLimit))
        Fail(ResultWriteFailed, EBUSY);
    slot.shared.writeUserValue = 0;
    if (!slot.IsWinUSB())
        return WriteSyncLegacy(slot, data, length);
    size_t written = 0;
    int error = slot.winusb->WritePipeSync(slot.bulkOutPipe, data, length, &written);
    if (error != 0 || written == 0)
        Fail(ResultWriteFailed, error != 0 ? error : EIO);
    return written;
}

// The legacy file is bound to the completion queue, so this write's
// completion also reaches OnWriteDone, with user value 0.
size_t CUSBMan::WriteSyncLegacy(DeviceSlot& slot, const uint8_t* data, size_t length)
{
    slot.shared.legacyWriteOverlapped.Reset();
    int error = slot.file->Write(data, length, slot.shared.legacyWriteOverlapped);
    if (!Started(error))
        Fail(ResultWriteFailed, error);
    auto deadline = std::chrono::steady_clock::now() + kWriteLimit;
    size_t written = 0;
    while (!slot.shared.legacyWriteOverlapped.GetResult(false, &written, &error)) {
        if (std::chrono::steady_clock::now() >= deadline)
            Fail(ResultWriteFailed, ETIMEDOUT);
        std::this_thread::sleep_for(kLegacyWritePoll);
    }
    if (error != 0)
        Fail(ResultWriteFailed, error);
    return written;
}

void CUSBMan::ClosePort(uint8_t slotNumber)
{
    ASSERT_OWNING_THREAD(owningThread);
    if (slotNumber >= slotCount)
        return;
    DeviceSlot& slot = *slots[slotNumber];
    if (!slot.open || !slot.file)
        return;
    try {
        slot.shared.closing = true;
        if (slot.shared.writePending || slot.shared.readPending)
            CancelPendingIo(slotNumber);
        if (!slot.IsWinUSB() && slot.hasEventChannel) {
            if (int error = slot.file->UnregisterEvent(*slotEvents[slotNumber]))
                Fail(ResultUnregisterEventFailed, error);
        }
        FinishClosing(slot);
    } catch (const XUSBException&) {
        slot.Reset();
        throw;
    }
}

void CUSBMan::FinishClosing(DeviceSlot& slot)
{
    bool legacy = !slot.IsWinUSB();
    slot.ReleaseHandles();
    // Closing the legacy file cancelled its transfers; their packets must be
    // handled before the slot can be opened again and expects new ones.
    if (legacy)
        FlushCompletions();
    slot.open = false;
    slot.shared.opening = false;
    slot.shared.readPending = false;
    slot.shared.ClearWritePending();
}

void CUSBMan::FlushCompletions()
{
    flushMarker.Reset();
    flushMarker.Start();
    completionPort.Post({kFlushKey, &flushMarker, 0, 0});
    auto deadline = std::chrono::steady_clock::now() + kFlushLimit;
    size_t bytes = 0;
    int error = 0;
    while (!flushMarker.GetResult(false, &bytes, &error) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kFlushPoll);
}

void CUSBMan::CancelPendingIo(uint8_t slotNumber)
{
    DeviceSlot& slot = *slots[slotNumber];
    if (slot.shared.writePending)
        CancelWrite(slot);
    if (!slot.shared.readPending)
        return;
    try {
        const std::vector<uint8_t>& release = ReleaseMessage();
        if (WriteSync(slotNumber, release.data(), release.size()) == release.size()) {
            for (int i = 0; i < kReleasePolls && slot.shared.readPending; ++i)
                std::this_thread::sleep_for(kReleasePoll);
        }
    } catch (const XUSBException&) {
        // A device that cannot take the message is closed all the same.
    }
}

void CUSBMan::CancelWrite(DeviceSlot& slot)
{
    if (slot.IsWinUSB())
        slot.winusb->AbortPipe(slot.bulkOutPipe);
    else
        slot.file->CancelIo();
}

void CUSBMan::RearmRead(uint8_t slotNumber)
{
    if (slotNumber >= slotCount)
        return;
    DeviceSlot& slot = *slots[slotNumber];
    if (slot.shared.closing || !slot.open || !slot.file)
        return;
    try {
        ReadAsync(slotNumber, slot.shared.readBuffer.get(), kBufferSize);
    } catch (const XUSBException& failure) {
        if (IStreamCallback* callback = slot.shared.callback)
            callback->OnStreamError(failure.GetResult());
    }
}

}  // namespace Dromund::USB
