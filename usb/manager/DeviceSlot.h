#pragma once

#include "protocol/instrument/USBDeviceInfo.h"
#include "usb/streams/StreamCallback.h"

#include "platform/threads/Event.h"
#include "platform/threads/Mutex.h"
#include "platform/threads/Transfer.h"
#include "platform/usb/USBHost.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace Dromund::USB {

// What a slot's worker threads (its pipe reader, the I/O completion thread,
// the event listener) share with the GUI thread: the flags, atomic; the
// records and buffers of the transfers in flight, which the backend finishes
// on its own threads; and the turn of the one asynchronous write.
// Any thread.
struct SlotSharedState {
    static constexpr size_t kBufferSize = 0xC000;  // one whole frame per bulk transfer
    static constexpr size_t kInterruptBufferSize = 16;

    SlotSharedState();

    // Flags and write values back to those of a free slot. The records and
    // buffers stay.
    void Reset();

    // There is one asynchronous write per slot. A writer that finds one
    // outstanding sleeps until whoever ends it clears writePending, and
    // is woken then, not a polling interval later. Both are false when the
    // outstanding write has not ended within the limit.
    bool TakeWriteTurn(std::chrono::milliseconds limit) EXCLUDES(writeTurnLock);
    bool AwaitNoWritePending(std::chrono::milliseconds limit) EXCLUDES(writeTurnLock);
    void ClearWritePending() EXCLUDES(writeTurnLock);

    std::atomic<IStreamCallback*> callback{nullptr};
    std::atomic<bool> opening{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> readPending{false};
    std::atomic<bool> writePending{false};
    std::atomic<uint64_t> writeUserValue{0};
    std::atomic<int32_t> writeSequence{-1};

    Platform::CTransfer interruptOverlapped;
    Platform::CTransfer readOverlapped;
    Platform::CTransfer writeOverlapped;
    Platform::CTransfer legacyReadOverlapped;
    Platform::CTransfer legacyWriteOverlapped;

    std::array<uint8_t, kInterruptBufferSize> interruptBuffer{};
    const std::unique_ptr<uint8_t[]> readBuffer;
    const std::unique_ptr<uint8_t[]> writeBuffer;

private:
    Platform::CMutex writeTurnLock;
    std::condition_variable_any writeTurnFreed;
};

// One numbered place for a device: its path and identification, its open
// handles, and what its transfers share with the worker threads.
// GUI thread: everything but `shared` is the GUI thread's own. It sets the
// handles, events and pipes up before the pipe reader starts and releases
// them after it stopped; the reader only reads them meanwhile. `file` is also
// read by the event listener thread, under fileLock.
struct DeviceSlot {
    static constexpr size_t kBufferSize = SlotSharedState::kBufferSize;

    explicit DeviceSlot(uint8_t index);
    ~DeviceSlot();
    DeviceSlot(const DeviceSlot&) = delete;
    DeviceSlot& operator=(const DeviceSlot&) = delete;

    // Back to free: the pipe reader stopped, handles closed, path and flags
    // cleared, info deleted, writeSequence -1. The buffers stay.
    void Reset();
    // Stops the pipe reader, aborts the pipes, releases the events and the
    // WinUSB handle, closes the file. The shared flags are left alone.
    void ReleaseHandles();
    // `file` changes only through here: the event listener thread reads it.
    void SetFile(std::unique_ptr<Platform::USB::IDeviceFile> newFile) EXCLUDES(fileLock);

    bool IsWinUSB() const { return winusb != nullptr; }

    std::string path;
    const uint8_t index;
    std::unique_ptr<CUSBDeviceInfo> info;
    bool open = false;
    bool hasEventChannel = false;

    std::unique_ptr<Platform::USB::IDeviceFile> file;
    std::unique_ptr<Platform::USB::IWinUSBHandle> winusb;
    uint8_t interruptPipe = 0;
    uint8_t bulkInPipe = 0;
    uint8_t bulkOutPipe = 0;
    std::unique_ptr<Platform::CEvent> interruptEvent;
    std::unique_ptr<Platform::CEvent> readEvent;
    std::unique_ptr<Platform::CEvent> writeEvent;
    std::unique_ptr<Platform::CEvent> stopEvent;
    std::thread readerThread;
    // Held while the event listener thread uses `file`, and while `file`
    // changes.
    Platform::CMutex fileLock;

    SlotSharedState shared;
};

}  // namespace Dromund::USB
