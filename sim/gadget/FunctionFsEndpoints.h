#pragma once

#include "platform/usb/SetupPacket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sim::Gadget {

// The device side of the instrument's interface through FunctionFS: endpoint
// 0, where the control requests the kernel does not answer itself arrive,
// and the bulk pipes, on which every transfer is one frame (the instrument
// sends nothing on its interrupt pipe, which is only declared). Three threads:
// one reads endpoint 0's events and answers requests, one reads bulk OUT,
// one writes bulk IN from a queue, so that a host that stops reading holds
// up no one else.
// Send, Flush and DropQueued may be called from any thread; the callbacks
// are called on the threads named with them.
class CFunctionFsEndpoints {
public:
    struct Callbacks {
        // A control request with a data stage towards the host (endpoint 0's
        // thread): 0 and the answer, or an errno value to stall it.
        std::function<int(const Platform::USB::SetupPacket& setup, std::vector<uint8_t>* answer)> control;
        // One bulk OUT transfer (the bulk OUT thread).
        std::function<void(std::vector<uint8_t> frame)> frame;
    };

    // largestTransfer: the most the host reads or writes in one bulk transfer.
    CFunctionFsEndpoints(std::string interfaceName, size_t largestTransfer, Callbacks callbacks);
    ~CFunctionFsEndpoints();
    CFunctionFsEndpoints(const CFunctionFsEndpoints&) = delete;
    CFunctionFsEndpoints& operator=(const CFunctionFsEndpoints&) = delete;

    // Writes the descriptors and strings to the function mounted in
    // directory (only then do the endpoint files appear), opens the
    // endpoints and starts the threads. Throws std::runtime_error naming
    // what failed.
    void Start(const std::string& directory);
    // Ends the threads and closes the files.
    void Stop();

    // Queues one bulk IN transfer.
    void Send(std::vector<uint8_t> frame);
    // Waits until the queue is written, at most limit; false if it was not.
    bool Flush(std::chrono::milliseconds limit);
    // Forgets the frames not yet written.
    void DropQueued();

private:
    void ServeControl();
    void ReadBulkOut();
    void WriteBulkIn();
    void Answer(const Platform::USB::SetupPacket& setup);
    void Write(const std::vector<uint8_t>& frame);
    size_t BulkInPacketSize() const;

    // A thread that Stop can pull out of a blocking call on an endpoint file.
    class CWorker {
    public:
        void Start(std::function<void()> body);
        void InterruptAndJoin();

    private:
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    const std::string interfaceName;
    const size_t largestTransfer;
    const Callbacks callbacks;
    int control = -1;
    int bulkIn = -1;
    int bulkOut = -1;
    std::atomic<bool> stopping{false};  // set under queueLock, read anywhere

    std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<std::vector<uint8_t>> queue;  // under queueLock
    bool writing = false;                    // under queueLock: a frame taken from the queue is being written

    CWorker controlThread;
    CWorker bulkOutThread;
    CWorker bulkInThread;
};

}  // namespace Sim::Gadget
