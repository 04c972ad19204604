#include "usb/manager/USBMan.h"

#include "platform/usb/LegacyControlCodes.h"

namespace Dromund::USB {

namespace {

using namespace Platform::USB;

enum PipeReaderWait { StopSignalled = 0, InterruptSignalled = 1, ReadSignalled = 2, WriteSignalled = 3 };

}  // namespace

void CUSBMan::PipeReaderThread(DeviceSlot& slot)
{
    StartInterruptReads(slot);
    for (;;) {
        int signalled = Platform::WaitForAny(
            {slot.stopEvent.get(), slot.interruptEvent.get(), slot.readEvent.get(), slot.writeEvent.get()},
            Platform::kWaitForever);
        switch (signalled) {
        case InterruptSignalled:
            slot.interruptEvent->Reset();
            CompleteInterruptRead(slot);
            StartInterruptReads(slot);
            break;
        case ReadSignalled:
            // A reply cannot come before its request went out: a write that
            // ended too is told first, so that the request's OnSent comes
            // before its reply and the next write finds the slot free.
            if (slot.writeEvent->IsSet()) {
                slot.writeEvent->Reset();
                CompleteWrite(slot, slot.shared.writeOverlapped);
            }
            slot.readEvent->Reset();
            CompleteBulkRead(slot, slot.shared.readOverlapped, false);
            break;
        case WriteSignalled:
            slot.writeEvent->Reset();
            CompleteWrite(slot, slot.shared.writeOverlapped);
            break;
        default:
            return;
        }
    }
}

// Reads that finish at once are delivered here and the next one started,
// until one stays pending (its completion wakes the thread) or fails.
void CUSBMan::StartInterruptReads(DeviceSlot& slot)
{
    for (;;) {
        slot.interruptEvent->Reset();
        slot.shared.interruptOverlapped.Reset(slot.interruptEvent.get());
        auto& buffer = slot.shared.interruptBuffer;
        int error =
            slot.winusb->ReadPipe(slot.interruptPipe, buffer.data(), buffer.size(), slot.shared.interruptOverlapped);
        if (error != 0)
            return;
        CompleteInterruptRead(slot);
    }
}

void CUSBMan::CompleteInterruptRead(DeviceSlot& slot)
{
    size_t bytes = 0;
    int error = 0;
    slot.shared.interruptOverlapped.GetResult(true, &bytes, &error);
    IStreamCallback* callback = slot.shared.callback;
    if (error == 0 && bytes > 0 && bytes <= slot.shared.interruptBuffer.size() && callback)
        callback->OnInterruptData({ResultSuccess, 0}, slot.shared.interruptBuffer.data(), bytes);
}

void CUSBMan::CompleteBulkRead(DeviceSlot& slot, Platform::CTransfer& transfer, bool legacy)
{
    slot.shared.readPending = false;
    size_t bytes = 0;
    int error = 0;
    transfer.GetResult(true, &bytes, &error);
    USBResult result{ResultSuccess, 0};
    if (error != 0 && !(legacy && slot.shared.opening))
        result = {ResultReadFailed, error};
    // A closing slot's data is not wanted; a failed WinUSB read ends the
    // read loop until the slot is opened again.
    if (slot.shared.closing || (!legacy && result.code != ResultSuccess))
        return;
    IStreamCallback* callback = slot.shared.callback;
    if (bytes > 0 && callback)
        callback->OnReadData(result, slot.shared.readBuffer.get(), bytes);
    if (result.code != ResultSuccess)
        return;
    // The next read starts on the GUI thread, after the listener has copied
    // this one's data out of the buffer.
    if (int postError = window->Post(kRearmReadMessage, slot.index)) {
        if (callback)
            callback->OnStreamError({ResultPostFailed, postError});
    }
}

void CUSBMan::CompleteWrite(DeviceSlot& slot, Platform::CTransfer& transfer)
{
    size_t bytes = 0;
    int error = 0;
    transfer.GetResult(true, &bytes, &error);
    USBResult result = error == 0 ? USBResult{ResultSuccess, 0} : USBResult{ResultWriteFailed, error};
    IStreamCallback* callback = slot.shared.callback;
    if (callback && !slot.shared.closing)
        callback->OnWriteDone(result, bytes, slot.shared.writeUserValue, slot.shared.writeSequence);
    slot.shared.ClearWritePending();
}

void CUSBMan::IOCompletionThread()
{
    for (;;) {
        Platform::CompletionPacket packet;
        completionPort.Get(&packet, Platform::kWaitForever);
        if (packet.key == kStopKey)
            return;
        if (packet.key == kFlushKey) {
            packet.transfer->Finish(0, 0);
            continue;
        }
        uint8_t slotNumber = static_cast<uint8_t>(packet.key & 0xFF);
        if (slotNumber >= slotCount)
            continue;
        DeviceSlot& slot = *slots[slotNumber];
        if (packet.transfer == &slot.shared.legacyReadOverlapped) {
            CompleteBulkRead(slot, slot.shared.legacyReadOverlapped, true);
        } else if (packet.transfer == &slot.shared.legacyWriteOverlapped) {
            CompleteWrite(slot, slot.shared.legacyWriteOverlapped);
        } else if (IStreamCallback* callback = slot.shared.callback) {
            callback->OnStreamError({ResultUnknownCompletion, 0});
        }
    }
}

void CUSBMan::EventListenerThread()
{
    std::vector<Platform::CEvent*> events{&listenerStopEvent};
    for (const auto& event : slotEvents)
        events.push_back(event.get());
    for (;;) {
        int signalled = Platform::WaitForAny(events, Platform::kWaitForever);
        if (signalled <= 0)
            return;
        DrainEventRecords(*slots[signalled - 1]);
    }
}

// Every record goes on as 16 bytes, whatever length the driver returned.
void CUSBMan::DrainEventRecords(DeviceSlot& slot)
{
    Platform::CLockGuard guard(slot.fileLock);
    if (!slot.file)
        return;
    IStreamCallback* callback = slot.shared.callback;
    for (;;) {
        uint8_t record[kEventRecordSize] = {};
        size_t returned = 0;
        if (int error = slot.file->IoControl(kControlTakeEventRecord, nullptr, 0, record, sizeof record, &returned)) {
            if (callback)
                callback->OnInterruptData({ResultInterruptFailed, error}, nullptr, 0);
            return;
        }
        if (returned == 0)
            return;
        if (callback)
            callback->OnInterruptData({ResultSuccess, 0}, record, sizeof record);
    }
}

}  // namespace Dromund::USB
