/*
 * Carries out the write turn and the teardown of a device slot. Writers take the turn under
 * writeTurnLock, and whoever ends the write gives it back through ClearWritePending(). Teardown
 * stops the reader first, then ends the transfers, and only then releases what both were using.
 */
#include "usb/manager/DeviceSlot.h"

namespace Dromund::USB {

SlotSharedState::SlotSharedState() : readBuffer(new uint8_t[kBufferSize]()), writeBuffer(new uint8_t[kBufferSize]()) {}

void SlotSharedState::Reset()
{
    opening = false;
    callback = nullptr;
    readPending = false;
    ClearWritePending();
    closing = false;
    writeUserValue = 0;
    writeSequence = -1;
}

bool SlotSharedState::TakeWriteTurn(std::chrono::milliseconds limit)
{
    Platform::CLockGuard guard(writeTurnLock);
    // The exchange tests and claims in one step: an old value of false means the turn was free and
    // is now ours, while true changes nothing and the wait goes on.
    return writeTurnFreed.wait_for(writeTurnLock, limit, [this] { return !writePending.exchange(true); });
}

bool SlotSharedState::AwaitNoWritePending(std::chrono::milliseconds limit)
{
    Platform::CLockGuard guard(writeTurnLock);
    return writeTurnFreed.wait_for(writeTurnLock, limit, [this] { return !writePending; });
}

void SlotSharedState::ClearWritePending()
{
    {
        // Without the lock, a waiter that had just seen true but was not yet asleep would miss the
        // wake-up.
        Platform::CLockGuard guard(writeTurnLock);
        writePending = false;
    }
    // Wakes all, because writers and AwaitNoWritePending() callers sleep on the same condition.
    writeTurnFreed.notify_all();
}

DeviceSlot::DeviceSlot(uint8_t index) : index(index) {}

DeviceSlot::~DeviceSlot()
{
    ReleaseHandles();
}

void DeviceSlot::SetFile(std::unique_ptr<Platform::USB::IDeviceFile> newFile)
{
    Platform::CLockGuard guard(fileLock);
    file = std::move(newFile);
}

void DeviceSlot::ReleaseHandles()
{
    // Not joinable when no reader was started or it was already joined, so a repeated call is
    // harmless.
    if (readerThread.joinable()) {
        stopEvent->Set();
        readerThread.join();
    }
    if (winusb) {
        // Aborting returns once the pipes' transfers have finished, so their
        // records no longer point at the events released below.
        for (uint8_t pipe : {interruptPipe, bulkInPipe, bulkOutPipe}) {
            if (pipe != 0)
                winusb->AbortPipe(pipe);
        }
    }
    shared.interruptOverlapped.Reset();
    shared.readOverlapped.Reset();
    shared.writeOverlapped.Reset();
    interruptEvent.reset();
    readEvent.reset();
    writeEvent.reset();
    stopEvent.reset();
    winusb.reset();
    interruptPipe = bulkInPipe = bulkOutPipe = 0;
    SetFile(nullptr);
}

void DeviceSlot::Reset()
{
    ReleaseHandles();
    // An empty path is what marks the slot as free to the manager.
    path.clear();
    open = false;
    info.reset();
    hasEventChannel = false;
    shared.Reset();
}

}  // namespace Dromund::USB
