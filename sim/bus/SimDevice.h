#pragma once

#include "SimDeviceBehaviour.h"

#include "platform/threads/CompletionQueue.h"
#include "platform/threads/Event.h"
#include "platform/threads/Mutex.h"
#include "platform/threads/Transfer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Sim {

enum class SimDriverFamily { WinUSB, Legacy };

// Where a host-side file wants its completions posted (no queue: events only).
struct SimCompletionTarget {
    Platform::CCompletionQueue* queue = nullptr;
    uintptr_t key = 0;
};

// One device on the simulated bus: its pipes and queues, the legacy driver's
// name and event queue, the faults a test injects, and the host-side
// operations the bus's files and handles forward to it. The instrument model
// (ISimDeviceBehaviour) supplies its answers and receives its frames.
// Thread-safe: the model, the host's threads and the test all call it.
class CSimDevice {
public:
    CSimDevice(std::shared_ptr<ISimDeviceBehaviour> behaviour, SimDriverFamily family,
               std::string legacyDriverName = {});
    CSimDevice(const CSimDevice&) = delete;
    CSimDevice& operator=(const CSimDevice&) = delete;

    SimDriverFamily Family() const { return family; }
    ISimDeviceBehaviour& Behaviour() { return *behaviour; }

    // The instrument sends: a bulk IN transfer (finishes the waiting read or
    // waits for the next), interrupt data, a legacy event record (signals the
    // registered event).
    void QueueBulkIn(std::vector<uint8_t> data);
    void QueueInterrupt(std::vector<uint8_t> data);
    void QueueEventRecord(std::vector<uint8_t> record);

    // Faults.
    void SetOpenError(int error);                  // every open fails with it (0: none)
    void FailDriverName(int error);                // the legacy name query fails
    void FailEventRecords(int error);              // taking an event record fails
    void FailNextBulkReads(int error, int count);  // they start, then fail at once
    void HoldWrites(bool hold);                    // asynchronous writes stay pending
    void ReleaseHeldWrites(int error);             // finish them (0: success)

    // What the host did.
    size_t BulkReadsStarted() const;
    bool IsBulkReadPending() const;
    bool IsOpen() const;
    bool HasRegisteredEvent() const;

    // Host side, through the bus's file and WinUSB handle.
    int Open();
    void Close();
    void Unplug();
    int Control(const Platform::USB::SetupPacket& setup, uint8_t* buffer, size_t* transferred);
    int IoControl(uint32_t code, const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputLength,
                  size_t* returned);
    int RegisterEvent(Platform::CEvent& event);
    int UnregisterEvent(Platform::CEvent& event);
    int ReadPipe(uint8_t pipeId, uint8_t* buffer, size_t length, Platform::CTransfer& transfer,
                 SimCompletionTarget target);
    int WritePipe(uint8_t pipeId, const uint8_t* data, size_t length, Platform::CTransfer& transfer,
                  SimCompletionTarget target);
    int WritePipeSync(uint8_t pipeId, const uint8_t* data, size_t length, size_t* written);
    int AbortPipe(uint8_t pipeId);
    void CancelAll();

    // The pipes a legacy file's plain reads and writes use.
    uint8_t BulkInPipe() const;
    uint8_t BulkOutPipe() const;

private:
    struct Pending {
        Platform::CTransfer* transfer = nullptr;
        uint8_t* buffer = nullptr;
        size_t length = 0;
        SimCompletionTarget target;
        uint8_t pipeId = 0;
        std::vector<uint8_t> data;  // a held write's bytes
    };

    static void Finish(const Pending& pending, size_t bytes, int error);
    static void FinishWithData(const Pending& pending, const std::vector<uint8_t>& data);
    void FinishAll(std::deque<Pending>& list, int error, uint8_t pipeId = 0) REQUIRES(lock);
    const Platform::USB::PipeInfo* FindPipe(uint8_t pipeId) const;
    int CheckUsable() const REQUIRES(lock);
    int TakeEventRecord(uint8_t* output, size_t outputLength, size_t* returned) REQUIRES(lock);
    int StringIndexControl(uint8_t index, uint8_t* output, size_t outputLength, size_t* returned) const;
    void Deliver(std::vector<uint8_t> data, std::deque<Pending>& readers, std::deque<std::vector<uint8_t>>& queued)
        REQUIRES(lock);

    const std::shared_ptr<ISimDeviceBehaviour> behaviour;
    const SimDriverFamily family;
    const std::string legacyDriverName;

    mutable Platform::CMutex lock;
    bool attached GUARDED_BY(lock) = true;
    bool open GUARDED_BY(lock) = false;
    std::deque<std::vector<uint8_t>> bulkIn GUARDED_BY(lock);
    std::deque<std::vector<uint8_t>> interruptIn GUARDED_BY(lock);
    std::deque<std::vector<uint8_t>> eventRecords GUARDED_BY(lock);
    std::deque<Pending> bulkReads GUARDED_BY(lock);
    std::deque<Pending> interruptReads GUARDED_BY(lock);
    std::deque<Pending> heldWrites GUARDED_BY(lock);
    Platform::CEvent* registeredEvent GUARDED_BY(lock) = nullptr;
    size_t bulkReadsStarted GUARDED_BY(lock) = 0;

    int openError GUARDED_BY(lock) = 0;
    int driverNameError GUARDED_BY(lock) = 0;
    int eventRecordError GUARDED_BY(lock) = 0;
    int bulkReadError GUARDED_BY(lock) = 0;
    int failingBulkReads GUARDED_BY(lock) = 0;
    bool holdWrites GUARDED_BY(lock) = false;
};

}  // namespace Sim
