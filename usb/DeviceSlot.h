#pragma once

#include "StreamCallback.h"
#include "USBDeviceInfo.h"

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

// One numbered place for a device: its path and identification, its open
// handles, the records and buffers of its transfers and their flags.
// The GUI thread changes the slot; the worker threads read what the
// transfers they complete need, and the flags they share are atomic.
struct DeviceSlot {
    static constexpr size_t kBufferSize = 0xC000;  // one whole frame per bulk transfer
    static constexpr size_t kInterruptBufferSize = 16;

    explicit DeviceSlot(uint8_t index);
    ~DeviceSlot();
    DeviceSlot(const DeviceSlot&) = delete;
    DeviceSlot& operator=(const DeviceSlot&) = delete;

    // Back to free: the pipe reader stopped, handles closed, path and flags
    // cleared, info deleted, writeSequence -1. The buffers stay.
    void Reset();
    // Stops the pipe reader, aborts the pipes, releases the events and the
    // WinUSB handle, closes the file. Worker-visible state is left alone.
    void ReleaseHandles();
    // `file` changes only through here: the event listener thread reads it.
    void SetFile(std::unique_ptr<Platform::USB::IDeviceFile> newFile) EXCLUDES(fileLock);

    bool IsWinUSB() const { return winusb != nullptr; }

    // There is one asynchronous write per slot. A writer that finds one
    // outstanding sleeps until whoever ends it clears writePending, and
    // is woken then, not a polling interval later. Both are false when the
    // outstanding write has not ended within the limit.
    bool TakeWriteTurn(std::chrono::milliseconds limit) EXCLUDES(writeTurnLock);
    bool AwaitNoWritePending(std::chrono::milliseconds limit) EXCLUDES(writeTurnLock);
    void ClearWritePending() EXCLUDES(writeTurnLock);

    std::string path;
    uint8_t index;
    std::unique_ptr<Platform::USB::IDeviceFile> file;
    std::unique_ptr<Platform::USB::IWinUSBHandle> winusb;
    std::unique_ptr<Platform::CEvent> interruptEvent;
    Platform::CTransfer interruptOverlapped;
    uint8_t interruptPipe = 0;
    std::unique_ptr<Platform::CEvent> readEvent;
    Platform::CTransfer readOverlapped;
    uint8_t bulkInPipe = 0;
    std::unique_ptr<Platform::CEvent> writeEvent;
    Platform::CTransfer writeOverlapped;
    uint8_t bulkOutPipe = 0;
    std::thread readerThread;
    std::unique_ptr<Platform::CEvent> stopEvent;
    std::array<uint8_t, kInterruptBufferSize> interruptBuffer{};
    bool open = false;
    std::atomic<bool> opening{false};
    std::unique_ptr<CUSBDeviceInfo> info;
    std::atomic<IStreamCallback*> callback{nullptr};
    Platform::CTransfer legacyReadOverlapped;
    Platform::CTransfer legacyWriteOverlapped;
    std::atomic<bool> readPending{false};
    std::atomic<bool> writePending{false};
    Platform::CMutex writeTurnLock;
    std::condition_variable_any writeTurnFreed;
    std::atomic<bool> closing{false};
    bool hasEventChannel = false;
    const std::unique_ptr<uint8_t[]> readBuffer;
    const std::unique_ptr<uint8_t[]> writeBuffer;
    std::atomic<uint64_t> writeUserValue{0};
    std::atomic<int32_t> writeSequence{-1};
    // Held while the event listener thread uses `file`, and while `file`
    // changes.
    Platform::CMutex fileLock;
};

}  // namespace Dromund::USB
