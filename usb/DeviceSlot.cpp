/*
 * Manages the lifetime of one slot's handles and the turn-taking for its single outstanding write.
 * The buffers are allocated once and outlive every Reset, while ReleaseHandles tears down the rest
 * in a fixed order: reader thread, transfers, events, handles.
 */
#include "DeviceSlot.h"

namespace Dromund::USB {

DeviceSlot::DeviceSlot(uint8_t index)
    : index(index), readBuffer(new uint8_t[kBufferSize]()), writeBuffer(new uint8_t[kBufferSize]())
{
}

DeviceSlot::~DeviceSlot()
{
    ReleaseHandles();
}

void DeviceSlot::SetFile(std::unique_ptr<Platform::USB::IDeviceFile> newFile)
{
    Platform::CLockGuard guard(fileLock);
    file = std::move(newFile);
}

bool DeviceSlot::TakeWriteTurn(std::chrono::milliseconds limit)
{
    Platform::CLockGuard guard(writeTurnLock);
    // The wait gives up the lock while asleep. The exchange tests and takes the turn in one step:
    // an old value of false means the turn is ours, and an old value of true leaves the flag as it
    // was.
    return writeTurnFreed.wait_for(writeTurnLock, limit, [this] { return !writePending.exchange(true); });
}

bool DeviceSlot::AwaitNoWritePending(std::chrono::milliseconds limit)
{
    Platform::CLockGuard guard(writeTurnLock);
    return writeTurnFreed.wait_for(writeTurnLock, limit, [this] { return !writePending; });
}

void DeviceSlot::ClearWritePending()
{
    {
        // Changing the flag under the lock keeps a waiter from missing the wake-up between its
        // test and its sleep.
        Platform::CLockGuard guard(writeTurnLock);
        writePending = false;
    }
    writeTurnFreed.notify_all();
}

void DeviceSlot::ReleaseHandles()
{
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
    interruptOverlapped.Reset();
    readOverlapped.Reset();
    writeOverlapped.Reset();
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
    path.clear();
    open = false;
    opening = false;
    info.reset();
    callback = nullptr;
    readPending = false;
    ClearWritePending();
    closing = false;
    hasEventChannel = false;
    writeUserValue = 0;
    writeSequence = -1;
}

}  // namespace Dromund::USB
